// The program end to end: command lines, messages, exit statuses and the files
// a run leaves, through the real binary.

#include "support/platform.h"
#include "support/reference_text.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include "orvane_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string banner = "orvane: Orvane version " ORVANE_VERSION "\n"
                           "Converts two Intel HEX files into one 16384 x 8 Memory Initialization File.\n\n";
const std::string usage = "Usage: orvane [-options] hex_file\n\navailable options:\nv - Displays program version.\n"
                          "h - This help.\n\n";
const std::string count_error = "ERROR: Incorrect number of arguments.\n";

// prog.hex gives 0x41 at 0 and 0x10 at 0x3FFF; data.hex gives 0x42 at 1 and
// overlaps location 0 with 0x99, which must win.
const std::map<std::string, std::string> inputs = {
    {"prog.hex", hex_record(0, 0, {0x41}) + "\n" + hex_record(0x3FFF, 0, {0x10}) + "\n:00000001FF\n"},
    {"data.hex", hex_record(0, 0, {0x99, 0x42}) + "\n:00000001FF\n"},
    {"bad.hex", "\nnot a record\n:0100000041BD\n"},
};

memory_image merged_image()
{
    memory_image image{};
    image[0] = 0x99;
    image[1] = 0x42;
    image[0x3FFF] = 0x10;
    return image;
}

struct conversion_case {
    const char* what;
    std::vector<std::string> arguments;
    std::string expected_output;
    int expected_status;
    const char* written; // the MIF file the run must write, or nullptr for none
};

class Conversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, content] : inputs) {
            write_file(directory + "/" + name, content);
        }
    }
    void TearDown() override { remove_tree(directory); }

    void check(const conversion_case& c)
    {
        const program_result result = run_orvane(c.arguments, {directory, "", RLIM_INFINITY});
        EXPECT_EQ(result.output, as_written(c.expected_output)) << c.what;
        EXPECT_EQ(result.status, c.expected_status) << c.what;
        std::vector<std::string> expected_files;
        for (const auto& input : inputs) {
            expected_files.push_back(input.first);
            EXPECT_EQ(read_file(directory + "/" + input.first), input.second) << c.what << ": input changed";
        }
        if (c.written != nullptr) {
            expected_files.push_back(c.written);
            EXPECT_EQ(read_file(directory + "/" + c.written), as_written(expected_mif(merged_image()))) << c.what;
        }
        std::sort(expected_files.begin(), expected_files.end());
        EXPECT_EQ(list_directory(directory), expected_files) << c.what;
    }

    std::string directory = make_scratch_directory();
};

TEST_F(Conversion, AnswersOptionsAndWrongArgumentCounts)
{
    const conversion_case cases[] = {
        {"no arguments", {}, count_error + banner + usage, 1, nullptr},
        {"one name", {"prog.hex"}, count_error + banner + usage, 1, nullptr},
        {"three names", {"prog.hex", "data.hex", "bad.hex"}, count_error + banner + usage, 1, nullptr},
        {"version", {"-v"}, banner, 0, nullptr},
        {"help", {"-h"}, banner + usage, 1, nullptr},
        {"question mark", {"-?"}, banner + usage, 1, nullptr},
        {"unknown letter", {"-x"}, banner + "Unknown option: x\n" + usage, 1, nullptr},
        {"letters are case-sensitive", {"-V"}, banner + "Unknown option: V\n" + usage, 1, nullptr},
        {"long option", {"--help"}, banner + "Unknown option: -\n" + usage, 1, nullptr},
        {"only the first letter counts", {"-vh"}, banner, 0, nullptr},
        {"help before version", {"-hv"}, banner + usage, 1, nullptr},
        {"option after the names ends the run", {"prog.hex", "data.hex", "-h"}, banner + usage, 1, nullptr},
        {"first option wins", {"-v", "-x"}, banner, 0, nullptr},
        {"option before a wrong count", {"prog.hex", "-v"}, banner, 0, nullptr},
    };
    for (const conversion_case& c : cases) {
        check(c);
    }
}

TEST_F(Conversion, ConvertsAndReportsFailures)
{
    const std::string converting = "Converting 'prog.hex'+'data.hex' to 'prog.mif'...";
    const conversion_case cases[] = {
        {"two inputs", {"prog.hex", "data.hex"}, converting + "   Done!\n", 0, "prog.mif"},
        {"lone dash ignored", {"prog.hex", "-", "data.hex"}, converting + "   Done!\n", 0, "prog.mif"},
        {"first input without extension", {"prog", "data.hex"}, "\nERROR: Invalid filename.", 255, nullptr},
        {"empty first input", {"", "data.hex"}, "\nERROR: Invalid filename.", 255, nullptr},
        {"empty second input", {"prog.hex", ""},
         "Converting 'prog.hex'+'' to 'prog.mif'...Error: Can't open file ``.\r\n\nERROR: Could not load file ''.", 255,
         nullptr},
        {"missing second input", {"prog.hex", "none.hex"},
         "Converting 'prog.hex'+'none.hex' to 'prog.mif'...Error: Can't open file `none.hex`.\r\n"
         "\nERROR: Could not load file 'none.hex'.",
         255, nullptr},
        {"missing first input", {"none.hex", "data.hex"},
         "Converting 'none.hex'+'data.hex' to 'none.mif'...Error: Can't open file `none.hex`.\r\n"
         "\nERROR: Could not load file 'none.hex'.",
         255, nullptr},
        {"bad checksum in the first input", {"bad.hex", "data.hex"},
         "Converting 'bad.hex'+'data.hex' to 'bad.mif'...ERROR: Bad checksum in file 'bad.hex' at line 3\r\n"
         "\nERROR: Could not load file 'bad.hex'.",
         255, nullptr},
        {"bad checksum in the second input", {"prog.hex", "bad.hex"},
         converting.substr(0, 23) + "bad.hex' to 'prog.mif'...ERROR: Bad checksum in file 'bad.hex' at line 3\r\n"
                                    "\nERROR: Could not load file 'bad.hex'.",
         255, nullptr},
        // Both inputs are opened before either is read, but each failure is
        // told in its turn, and only the first.
        {"bad first input, missing second", {"bad.hex", "none.hex"},
         "Converting 'bad.hex'+'none.hex' to 'bad.mif'...ERROR: Bad checksum in file 'bad.hex' at line 3\r\n"
         "\nERROR: Could not load file 'bad.hex'.",
         255, nullptr},
        {"both inputs missing", {"none.hex", "gone.hex"},
         "Converting 'none.hex'+'gone.hex' to 'none.mif'...Error: Can't open file `none.hex`.\r\n"
         "\nERROR: Could not load file 'none.hex'.",
         255, nullptr},
        {"output directory and second input missing", {"no/such/prog.hex", "none.hex"},
         "Converting 'no/such/prog.hex'+'none.hex' to 'no/such/prog.mif'...\nError: Can't create file "
         "`no/such/prog.mif`.\n",
         255, nullptr},
        {"output directory missing", {"no/such/prog.hex", "data.hex"},
         "Converting 'no/such/prog.hex'+'data.hex' to 'no/such/prog.mif'...\nError: Can't create file "
         "`no/such/prog.mif`.\n",
         255, nullptr},
    };
    for (const conversion_case& c : cases) {
        std::remove((directory + "/prog.mif").c_str());
        check(c);
    }
}

TEST_F(Conversion, LoadsOneFileGivenTwice)
{
    const program_result result = run_orvane({"data.hex", "data.hex"}, {directory, "", RLIM_INFINITY});
    EXPECT_EQ(result.output, as_written("Converting 'data.hex'+'data.hex' to 'data.mif'...   Done!\n"));
    EXPECT_EQ(result.status, 0);
    memory_image image{};
    image[0] = 0x99;
    image[1] = 0x42;
    EXPECT_EQ(read_file(directory + "/data.mif"), as_written(expected_mif(image)));
}

// Where both inputs give a byte, the run keeps the second input's, in either
// order; bytes that only one input gives stay whichever comes first.
TEST_F(Conversion, KeepsTheSecondInputsByteWhereBothGiveOne)
{
    const struct {
        const char* first;
        const char* second;
        std::uint8_t at_0;
        const char* written;
    } orders[] = {{"prog.hex", "data.hex", 0x99, "prog.mif"}, {"data.hex", "prog.hex", 0x41, "data.mif"}};
    for (const auto& order : orders) {
        const program_result result = run_orvane({order.first, order.second}, {directory, "", RLIM_INFINITY});
        EXPECT_EQ(result.status, 0) << order.first << " then " << order.second;
        memory_image image = merged_image();
        image[0] = order.at_0;
        EXPECT_EQ(read_file(directory + "/" + order.written), as_written(expected_mif(image)))
            << order.first << " then " << order.second;
    }
}

// Under Wine the program sees the Windows form of the path of the file it runs
// (Z:\...\tools\conv.exe), so there the binary is copied under each name.
TEST_F(Conversion, TakesTheProgramNameFromTheInvocationPath)
{
    const per_platform<std::vector<std::string>> paths = {{"/opt/tools/conv.tool", "conv", "./conv.exe"},
                                                          {"tools/conv.exe", "conv.tool.exe"}};
    const std::string expected = as_written("conv: Orvane version " ORVANE_VERSION "\n");
    for (const std::string& path : paths.get()) {
        if (on_windows()) {
            mkdir((directory + "/tools").c_str(), 0755);
            write_file(directory + "/" + path, read_file(orvane_binary()));
        }
        const program_result result = run_orvane({"-v"}, {directory, path, RLIM_INFINITY});
        EXPECT_EQ(result.output.substr(0, expected.size()), expected) << path;
    }
}

TEST_F(Conversion, ReadsInputsInOtherDirectoriesAndWritesBesideTheFirst)
{
    ASSERT_EQ(mkdir((directory + "/sub.d").c_str(), 0755), 0);
    write_file(directory + "/sub.d/prog.ihx", inputs.at("prog.hex"));
    const program_result result = run_orvane({"sub.d/prog.ihx", directory + "/data.hex"}, {directory, "", RLIM_INFINITY});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(read_file(directory + "/sub.d/prog.mif"), as_written(expected_mif(merged_image())));
}

// Inputs are read through text streams: on Windows CR LF arrives as LF and a
// byte 0x1A ends the file. Lines end in LF, CR LF or a CR alone, and are
// counted alike on both.
TEST_F(Conversion, ReadsInputsThroughThePlatformsTextStreams)
{
    const std::string data = hex_record(0, 0, {0x99, 0x42}) + "\n";
    const std::string bad_record = ":0100000041BD\r\n";
    const std::string converting = "Converting 'prog.hex'+'text.hex' to 'prog.mif'...";
    const std::string done = converting + "   Done!\n";
    const auto bad_checksum_at = [&](int line) {
        return converting + "ERROR: Bad checksum in file 'text.hex' at line " + std::to_string(line) +
               "\r\n\nERROR: Could not load file 'text.hex'.";
    };
    const struct {
        const char* what;
        std::string content;
        per_platform<std::string> expected_output;
    } cases[] = {
        {"CR LF line ends", hex_record(0, 0, {0x99, 0x42}) + "\r\n:00000001FF\r\n", {done, done}},
        {"0x1A ends the file on Windows", data + "\x1A\n" + bad_record, {bad_checksum_at(3), done}},
        {"1022 characters and CR LF make one line", data + std::string(1022, 'x') + "\r\n" + bad_record,
         {bad_checksum_at(3), bad_checksum_at(3)}},
        {"a CR alone ends a line", hex_record(0, 0, {0x99, 0x42}) + "\r" + bad_record, {bad_checksum_at(2), bad_checksum_at(2)}},
    };
    for (const auto& c : cases) {
        write_file(directory + "/text.hex", c.content);
        std::remove((directory + "/prog.mif").c_str());
        const program_result result = run_orvane({"prog.hex", "text.hex"}, {directory, "", RLIM_INFINITY});
        const bool succeeds = c.expected_output.get() == done;
        EXPECT_EQ(result.output, as_written(c.expected_output.get())) << c.what;
        EXPECT_EQ(result.status, succeeds ? 0 : 255) << c.what;
        EXPECT_EQ(read_file(directory + "/prog.mif"), succeeds ? as_written(expected_mif(merged_image())) : "")
            << c.what;
    }
}

// Files larger than 2 GiB are examined like any other, also by a 32-bit
// program: one that is both the output and an input is refused, where a
// failed look at it would let the run replace the input. Its records end
// early with an end record, and the file is sparse, so it takes no room.
TEST_F(Conversion, RefusesAnOutputLargerThan2GiBThatIsAnInput)
{
    const std::string name = directory + "/prog.mif";
    write_file(name, inputs.at("data.hex"));
    constexpr off64_t size = off64_t{3} << 30;
    ASSERT_EQ(truncate64(name.c_str(), size), 0);
    const program_result result = run_orvane({"prog.hex", "prog.mif"}, {directory, "", RLIM_INFINITY});
    EXPECT_EQ(result.output, as_written("Converting 'prog.hex'+'prog.mif' to 'prog.mif'...\n"
                                        "ERROR: Output file 'prog.mif' is also an input."));
    EXPECT_EQ(result.status, 255);
    struct stat64 status {};
    ASSERT_EQ(stat64(name.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, size);
}

// Names in any language: the output keeps the first input's characters, and
// messages print every name as it was given, in UTF-8. On Windows the
// program must not go through a legacy code page, which has no 程 or Ł and
// turns them into '?'. The last row gives as second input another spelling
// of the output's name, where a file of the output's name holds records:
// Windows compares names without case and refuses the run, Linux looks for
// another file, which is not there.
TEST(ConversionNames, WorkInAnyLanguage)
{
    std::string eighty_characters;
    for (int i = 0; i < 80; ++i) {
        eighty_characters += "字";
    }
    const std::string first_content = inputs.at("prog.hex");
    const std::string second_content = inputs.at("data.hex");
    const auto done = [](const std::string& first, const std::string& second, const std::string& output) {
        const std::string text = "Converting '" + first + "'+'" + second + "' to '" + output + "'...   Done!\n";
        return per_platform<std::string>{text, text};
    };
    const std::string refused = "Converting 'Łódź.hex'+'ŁÓDŹ.MIF' to 'Łódź.mif'...";
    const struct {
        const char* what;
        std::string first;
        std::string second;
        std::string directory; // made before the inputs are written; may be empty
        per_platform<std::string> expected_output;
        std::string written; // the MIF of both inputs, or empty where the run fails
    } cases[] = {
        {"Chinese and French", "程序.hex", "données.hex", "", done("程序.hex", "données.hex", "程序.mif"), "程序.mif"},
        {"Polish", "Łódź.hex", "data.hex", "", done("Łódź.hex", "data.hex", "Łódź.mif"), "Łódź.mif"},
        {"outside the Basic Multilingual Plane", "🚀 boot.hex", "📦.hex", "", done("🚀 boot.hex", "📦.hex", "🚀 boot.mif"),
         "🚀 boot.mif"},
        {"spaces", "my prog.hex", " data .hex", "", done("my prog.hex", " data .hex", "my prog.mif"), "my prog.mif"},
        {"a directory of such a name", "项目 ü/程序.hex", "项目 ü/Łódź.hex", "项目 ü",
         done("项目 ü/程序.hex", "项目 ü/Łódź.hex", "项目 ü/程序.mif"), "项目 ü/程序.mif"},
        {"80 Chinese characters", eighty_characters + ".hex", "data.hex", "",
         done(eighty_characters + ".hex", "data.hex", eighty_characters + ".mif"), eighty_characters + ".mif"},
        {"the output by another spelling as the second input", "Łódź.hex", "ŁÓDŹ.MIF", "",
         {refused + "Error: Can't open file `ŁÓDŹ.MIF`.\r\n\nERROR: Could not load file 'ŁÓDŹ.MIF'.",
          refused + "\nERROR: Output file 'Łódź.mif' is also an input."},
         ""},
    };
    for (const auto& c : cases) {
        const std::string directory = make_scratch_directory();
        if (!c.directory.empty()) {
            ASSERT_EQ(mkdir((directory + "/" + c.directory).c_str(), 0755), 0) << c.what;
        }
        write_file(directory + "/" + c.first, first_content);
        const std::string second_file = c.written.empty() ? "Łódź.mif" : c.second;
        write_file(directory + "/" + second_file, second_content);
        const program_result result = run_orvane({c.first, c.second}, {directory, "", RLIM_INFINITY});
        EXPECT_EQ(result.output, as_written(c.expected_output.get())) << c.what;
        EXPECT_EQ(result.status, c.written.empty() ? 255 : 0) << c.what;
        EXPECT_EQ(read_file(directory + "/" + c.first), first_content) << c.what;
        EXPECT_EQ(read_file(directory + "/" + second_file), second_content) << c.what;
        if (!c.written.empty()) {
            EXPECT_EQ(read_file(directory + "/" + c.written), as_written(expected_mif(merged_image()))) << c.what;
        }
        const std::string written_in = c.directory.empty() ? directory : directory + "/" + c.directory;
        for (const std::string& name : list_directory(written_in)) {
            EXPECT_EQ(name.find(".orvane-"), std::string::npos) << c.what << ": temporary " << name << " left";
        }
        remove_tree(directory);
    }
}

} // namespace
