// Hostile input and failing systems, end to end: each row sets up a directory,
// runs the real binary, and checks its output, its status and every file in
// the directory afterwards. A run that fails must leave the directory exactly
// as it was: inputs unchanged, an earlier output byte for byte, no new output,
// no temporary. A run that succeeds must change nothing but the output. Every
// row runs twice: with no output yet, and with an earlier one in place.

#include "support/good_inputs.h"
#include "support/platform.h"
#include "support/reference_text.h"
#include "support/requirements.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/snapshot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string earlier_output = "an earlier output, which a failed run must keep\n";
const std::string end_record = ":00000001FF\n";
const std::string record_41_at_0 = ":0100000041BE\n";
const std::string record_42_at_1 = ":0100010042BC\n";

// Long names and inputs would make a failure message megabytes long.
std::string shortened(const std::string& text)
{
    return text.size() <= 300 ? text : text.substr(0, 200) + "...(" + std::to_string(text.size()) + " bytes)";
}

std::string binary_garbage(std::size_t size, bool with_records)
{
    std::mt19937 random(1234);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFFU);
        if (!with_records && byte == '\n') {
            byte = '\0';
        }
    }
    if (with_records) {
        bytes[0] = ':';
    }
    return bytes;
}

struct fault_case {
    const char* what;
    std::map<std::string, std::string> files; // a name ending in '/' is a directory
    std::vector<std::string> arguments;
    std::string expected_output;
    int expected_status;
    std::map<std::size_t, std::uint8_t> image; // of a successful run; other locations 0
    std::string output = "prog.mif";           // where the run writes
    rlim_t file_size_limit = RLIM_INFINITY;
};

std::string converting(const std::string& first, const std::string& second, const std::string& output)
{
    return "Converting '" + first + "'+'" + second + "' to '" + output + "'...";
}

const std::string prog_to_mif = converting("prog.hex", "data.hex", "prog.mif");
const std::string done = "   Done!\n";
const std::string load_data_failed = "\nERROR: Could not load file 'data.hex'.";

std::string name_of_length(std::size_t length, const std::string& extension)
{
    return std::string(length - extension.size(), 'n') + extension;
}

// A relative path of about length characters in components of 100.
std::string deep_path(std::size_t length)
{
    std::string path;
    while (path.size() + 101 < length) {
        path += std::string(100, 'd') + "/";
    }
    return path + name_of_length(length - path.size(), ".hex");
}

std::vector<fault_case> fault_cases()
{
    const std::string too_long_component = name_of_length(300, ".hex");
    const std::string output_too_long = std::string(254, 'x') + "."; // fits; its .mif name does not
    const std::string too_deep = deep_path(5000);
    const std::string ten_megabyte_line = std::string(10 * 1024 * 1024, 'x') + "\n";
    const std::string straddling = std::string(1015, 'x') + record_42_at_1;
    return {
        // Failing systems.
        {"no room for any byte", {{"prog.hex", good_prog}, {"data.hex", ""}}, {"prog.hex", "data.hex"},
         prog_to_mif + "\nERROR: Could not write file 'prog.mif'.", 255, {}, "prog.mif", 0},
        {"room for part of the text", {{"prog.hex", good_prog}, {"data.hex", ""}}, {"prog.hex", "data.hex"},
         prog_to_mif + "\nERROR: Could not write file 'prog.mif'.", 255, {}, "prog.mif", 40000},
        {"room for all but the last byte", {{"prog.hex", good_prog}, {"data.hex", ""}}, {"prog.hex", "data.hex"},
         prog_to_mif + "\nERROR: Could not write file 'prog.mif'.", 255, {}, "prog.mif", expected_mif({}).size() - 1},
        {"room for exactly the text", {{"prog.hex", good_prog}, {"data.hex", ""}}, {"prog.hex", "data.hex"},
         prog_to_mif + done, 0, {{0, 0x41}}, "prog.mif", expected_mif({}).size()},
        {"output directory missing", {{"data.hex", good_prog}}, {"gone/prog.hex", "data.hex"},
         converting("gone/prog.hex", "data.hex", "gone/prog.mif") + "\nError: Can't create file `gone/prog.mif`.\n", 255,
         {}, "gone/prog.mif"},
        {"output name is a directory", {{"prog.hex", good_prog}, {"data.hex", ""}, {"prog.mif/", ""}},
         {"prog.hex", "data.hex"}, prog_to_mif + "\nError: Can't create file `prog.mif`.\n", 255, {}, "none"},
        {"first input is a directory", {{"prog.hex/", ""}, {"data.hex", good_prog}}, {"prog.hex", "data.hex"},
         prog_to_mif + "ERROR: Could not read file 'prog.hex' after line 0\r\n\nERROR: Could not load file 'prog.hex'.", 255, {}},
        {"second input is a directory", {{"prog.hex", good_prog}, {"data.hex/", ""}}, {"prog.hex", "data.hex"},
         prog_to_mif + "ERROR: Could not read file 'data.hex' after line 0\r\n" + load_data_failed, 255, {}},
        {"first input missing", {{"data.hex", good_prog}}, {"prog.hex", "data.hex"},
         prog_to_mif + "Error: Can't open file `prog.hex`.\r\n\nERROR: Could not load file 'prog.hex'.", 255, {}},
        // Names the file system refuses.
        {"input name component longer than the file system allows", {{"prog.hex", good_prog}},
         {"prog.hex", too_long_component},
         converting("prog.hex", too_long_component, "prog.mif") + "Error: Can't open file `" + too_long_component +
             "`.\r\n\nERROR: Could not load file '" + too_long_component + "'.",
         255, {}},
        {"output name component longer than the file system allows", {{output_too_long, good_prog}, {"data.hex", ""}},
         {output_too_long, "data.hex"},
         converting(output_too_long, "data.hex", output_too_long.substr(0, 254) + ".mif") + "\nError: Can't create file `" +
             output_too_long.substr(0, 254) + ".mif`.\n",
         255, {}, "none"},
        {"input path of 5000 characters", {{"prog.hex", good_prog}}, {"prog.hex", too_deep},
         converting("prog.hex", too_deep, "prog.mif") + "Error: Can't open file `" + too_deep +
             "`.\r\n\nERROR: Could not load file '" + too_deep + "'.",
         255, {}},
        {"output path of 5000 characters", {{"data.hex", good_prog}}, {too_deep, "data.hex"},
         converting(too_deep, "data.hex", too_deep.substr(0, too_deep.size() - 4) + ".mif") +
             "\nError: Can't create file `" + too_deep.substr(0, too_deep.size() - 4) + ".mif`.\n",
         255, {}, "none"},
        // Hostile input.
        {"binary garbage without records", {{"prog.hex", good_prog}, {"data.hex", binary_garbage(65536, false)}},
         {"prog.hex", "data.hex"}, prog_to_mif + done, 0, {{0, 0x41}}},
        {"binary garbage starting like a record", {{"prog.hex", good_prog}, {"data.hex", binary_garbage(65536, true)}},
         {"prog.hex", "data.hex"}, prog_to_mif + "ERROR: Record too short in file 'data.hex' at line 1\r\n" + load_data_failed,
         255, {}},
        {"NUL and 0x1A bytes between records",
         {{"prog.hex", good_prog}, {"data.hex", std::string("\0\n", 2) + "\x1a\n" + record_42_at_1 + "\x1a"}},
         {"prog.hex", "data.hex"}, prog_to_mif + done, 0, {{0, 0x41}, {1, 0x42}}},
        {"NUL inside a record", {{"prog.hex", good_prog}, {"data.hex", std::string(":01000100\0" "42BC\n", 15)}},
         {"prog.hex", "data.hex"}, prog_to_mif + "ERROR: Bad checksum in file 'data.hex' at line 1\r\n" + load_data_failed,
         255, {}},
        {"a 10 MB line, then a record", {{"prog.hex", good_prog}, {"data.hex", ten_megabyte_line + record_42_at_1}},
         {"prog.hex", "data.hex"}, prog_to_mif + done, 0, {{0, 0x41}, {1, 0x42}}},
        {"a 10 MB line, then a bad record counted in pieces",
         {{"prog.hex", good_prog}, {"data.hex", ten_megabyte_line + ":0100010042BD\n"}}, {"prog.hex", "data.hex"},
         prog_to_mif + "ERROR: Bad checksum in file 'data.hex' at line 10252\r\n" + load_data_failed, 255, {}},
        {"record straddling the 1023-character piece boundary is not a record",
         {{"prog.hex", good_prog}, {"data.hex", straddling}}, {"prog.hex", "data.hex"}, prog_to_mif + done, 0,
         {{0, 0x41}}},
        {"record starting the second piece of a line",
         {{"prog.hex", good_prog}, {"data.hex", std::string(1023, 'x') + record_42_at_1}}, {"prog.hex", "data.hex"},
         prog_to_mif + done, 0, {{0, 0x41}, {1, 0x42}}},
        {"no final line feed", {{"prog.hex", good_prog}, {"data.hex", ":0100010042BC"}}, {"prog.hex", "data.hex"},
         prog_to_mif + done, 0, {{0, 0x41}, {1, 0x42}}},
        {"cut short at the end of the file", {{"prog.hex", good_prog}, {"data.hex", ":0100010042B"}},
         {"prog.hex", "data.hex"},
         prog_to_mif + "ERROR: Record too short in file 'data.hex' at line 1\r\n" + load_data_failed, 255, {}},
        // The first input leaves "00" in the read block just past where the
        // second one ends: read as the missing checksum, it would make the
        // record whole and store 0xFF.
        {"second input cut short before its checksum, no line feed",
         {{"prog.hex", ":01001000EF00\n" + end_record}, {"data.hex", ":01000000FF"}}, {"prog.hex", "data.hex"},
         prog_to_mif + "ERROR: Record too short in file 'data.hex' at line 1\r\n" + load_data_failed, 255, {}},
        {"CR LF line ends", {{"prog.hex", ":0100000041BE\r\n:00000001FF\r\n"}, {"data.hex", ":0100010042BC\r\n"}},
         {"prog.hex", "data.hex"}, prog_to_mif + done, 0, {{0, 0x41}, {1, 0x42}}},
        {"CR alone ends a line", {{"prog.hex", good_prog}, {"data.hex", ":0100010042BC\r:0100020043BA\r"}},
         {"prog.hex", "data.hex"}, prog_to_mif + done, 0, {{0, 0x41}, {1, 0x42}, {2, 0x43}}},
    };
}

class FaultInjection : public ::testing::Test {
protected:
    void TearDown() override { remove_tree(directory); }

    void set_up_files(const fault_case& c, bool with_earlier_output)
    {
        remove_tree(directory);
        ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
        for (const auto& [name, content] : c.files) {
            make_parents(name);
            if (name.back() == '/') {
                ASSERT_EQ(mkdir((directory + "/" + name).c_str(), 0755), 0) << name;
            } else {
                write_file(directory + "/" + name, content);
            }
        }
        if (with_earlier_output) {
            make_parents(c.output);
            write_file(directory + "/" + c.output, earlier_output);
        }
    }

    void make_parents(const std::string& name)
    {
        for (std::size_t slash = name.find('/'); slash != std::string::npos && slash + 1 < name.size();
             slash = name.find('/', slash + 1)) {
            mkdir((directory + "/" + name.substr(0, slash)).c_str(), 0755);
        }
    }

    std::string directory = make_scratch_directory();
};

TEST_F(FaultInjection, FailuresLeaveEveryFileAsItWas)
{
    for (const fault_case& c : fault_cases()) {
        // Outputs that cannot exist cannot have an earlier version either.
        const bool output_can_exist = c.output != "none" && c.output.rfind("gone/", 0) != 0;
        for (const bool with_earlier_output : {false, true}) {
            if (with_earlier_output && !output_can_exist) {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) + (with_earlier_output ? ", earlier output present" : ", no output yet"));
            set_up_files(c, with_earlier_output);
            auto expected_files = snapshot(directory);
            const program_result result = run_orvane(c.arguments, {directory, "", c.file_size_limit});

            EXPECT_TRUE(result.output == c.expected_output)
                << "printed:  " << shortened(result.output) << "\nexpected: " << shortened(c.expected_output);
            EXPECT_EQ(result.status, c.expected_status);
            if (c.expected_status == 0) {
                memory_image image{};
                for (const auto& [location, byte] : c.image) {
                    image[location] = byte;
                }
                expected_files[c.output] = expected_mif(image);
            }
            const auto files = snapshot(directory);
            EXPECT_EQ(files.size(), expected_files.size());
            for (const auto& [name, content] : expected_files) {
                const auto found = files.find(name);
                ASSERT_TRUE(found != files.end()) << shortened(name) << " is gone";
                EXPECT_TRUE(found->second == content) << shortened(name) << " changed";
            }
            for (const auto& [name, content] : files) {
                EXPECT_TRUE(expected_files.count(name) == 1) << "left behind: " << shortened(name);
            }
        }
    }
}

// An output name that is a symbolic link whose target does not exist yet:
// opening it for writing would create the target and keep the link, so the
// run must do the same, and fail as opening would where the target cannot be
// created (its directory is missing, the links go round in a loop, the chain
// is longer than the 40 links Linux follows).
TEST_F(FaultInjection, OutputThroughALinkWithoutATarget)
{
    const struct {
        const char* what;
        std::string link_target;
        std::string created; // the file the MIF lands in; empty: the run fails
        int links = 1;       // in a chain prog.mif -> chain-1.mif -> ... -> link_target
    } cases[] = {
        {"target beside the link", "target.mif", "target.mif"},
        {"target in another directory", "sub/target.mif", "sub/target.mif"},
        {"link to a link", "second.mif", "final.mif"},
        {"target directory missing", "gone/target.mif", ""},
        {"loop of links", "prog.mif", ""},
        {"a chain of 40 links, as many as the system follows", "target.mif", "target.mif", 40},
        {"a chain of 41 links", "target.mif", "", 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remove_tree(directory);
        ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((directory + "/sub").c_str(), 0700), 0);
        write_file(directory + "/prog.hex", good_prog);
        write_file(directory + "/data.hex", "");
        for (int link = 0; link < c.links; ++link) {
            const std::string name = link == 0 ? "prog.mif" : "chain-" + std::to_string(link) + ".mif";
            const std::string target = link + 1 == c.links ? c.link_target : "chain-" + std::to_string(link + 1) + ".mif";
            ASSERT_EQ(symlink(target.c_str(), (directory + "/" + name).c_str()), 0);
        }
        ASSERT_EQ(symlink("final.mif", (directory + "/second.mif").c_str()), 0);
        auto expected_files = snapshot(directory);
        const program_result result = run_orvane({"prog.hex", "data.hex"}, {directory, "", RLIM_INFINITY});
        if (c.created.empty()) {
            EXPECT_EQ(result.output, prog_to_mif + "\nError: Can't create file `prog.mif`.\n");
            EXPECT_EQ(result.status, 255);
        } else {
            EXPECT_EQ(result.output, prog_to_mif + done);
            EXPECT_EQ(result.status, 0);
            memory_image image{};
            image[0] = 0x41;
            expected_files[c.created] = expected_mif(image);
        }
        const auto files = snapshot(directory);
        EXPECT_TRUE(files == expected_files) << "files now: " << ::testing::PrintToString(names_of(files));
    }
}

// A write error often shows only when the temporary is closed, and the
// rename that puts it in place can fail too: either way the run reports the
// failure, leaves no temporary and keeps an earlier output. strace makes the
// call fail; -D keeps the run's process id, which names its temporary. The
// close is picked by the file its descriptor is open on, which strace knows
// by its full path.
TEST_F(FaultInjection, ClosingOrRenamingTheTemporaryFails)
{
    if (on_windows() || under_launcher()) {
        GTEST_SKIP() << "strace would trace Wine or the emulator instead of the program";
    }
    ORVANE_END_TEST_IF_UNMET(need_strace("it makes the calls fail"));
    const std::string strace = program_on_path("strace");
    char* resolved = realpath(directory.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    const std::string full_directory = resolved;
    std::free(resolved);
    const struct {
        const char* what;
        std::vector<std::string> wrapper;
    } cases[] = {
        {"closing the temporary fails (EIO)",
         {strace, "-D", "-qqq", "-o", "/dev/null", "-P", full_directory + "/.orvane-{pid}-0.tmp", "-e", "trace=close",
          "-e", "inject=close:error=EIO"}},
        {"renaming the temporary fails (EIO)",
         {strace, "-D", "-qqq", "-o", "/dev/null", "-e", "trace=?rename,?renameat,?renameat2", "-e",
          "inject=?rename,?renameat,?renameat2:error=EIO"}},
    };
    const fault_case files{"", {{"prog.hex", good_prog}, {"data.hex", ""}}, {}, "", 0, {}};
    for (const auto& c : cases) {
        for (const bool with_earlier_output : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (with_earlier_output ? ", earlier output present" : ", no output yet"));
            set_up_files(files, with_earlier_output);
            const auto expected_files = snapshot(directory);
            run_options options;
            options.directory = directory;
            options.wrapper = c.wrapper;
            const program_result result = run_orvane({"prog.hex", "data.hex"}, options);

            EXPECT_EQ(result.output, prog_to_mif + "\nERROR: Could not write file 'prog.mif'.");
            EXPECT_EQ(result.status, 255);
            EXPECT_TRUE(snapshot(directory) == expected_files)
                << "files now: " << ::testing::PrintToString(names_of(snapshot(directory)));
        }
    }
}

// The loader reads its input in blocks of 64 KiB and cuts lines into pieces
// of 1023 characters; a record that lies across a block boundary, in a short
// line or in a piece of a long one, must load as any other.
TEST_F(FaultInjection, RecordsAcrossTheReadBlockBoundary)
{
    const std::string record = hex_record(0x0100, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    memory_image expected{};
    for (std::size_t i = 0; i < 16; ++i) {
        expected[0x100 + i] = static_cast<std::uint8_t>(i + 1);
    }
    expected[0x3FFF] = 0x99;
    const std::string last = hex_record(0x3FFF, 0, {0x99}) + "\n";
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const std::size_t block : {std::size_t{65536}, std::size_t{2 * 65536}}) {
        for (std::size_t start = block - record.size() - 2; start <= block + 2; ++start) {
            // Short lines up to the record: lines of 100 characters, then one
            // that makes up the rest.
            std::string filler;
            while (start - filler.size() > 200) {
                filler += std::string(99, 'x') + "\n";
            }
            filler += std::string(start - filler.size() - 1, 'y') + "\n";
            inputs.emplace_back("short lines, record at " + std::to_string(start), filler + record + "\n" + last);
        }
    }
    // One long line: its 65th piece starts at 65472, 64 characters before the
    // first block ends, and holds the whole record.
    inputs.emplace_back("record in the piece across the block boundary",
                        std::string(64 * 1023, 'z') + record + "\n" + last);
    inputs.emplace_back("record in the first piece after the boundary",
                        std::string(65 * 1023, 'z') + record + "\n" + last);
    for (const auto& [what, content] : inputs) {
        SCOPED_TRACE(what);
        write_file(directory + "/prog.hex", content);
        write_file(directory + "/data.hex", "");
        const program_result result = run_orvane({"prog.hex", "data.hex"}, {directory, "", RLIM_INFINITY});
        EXPECT_EQ(result.output, prog_to_mif + done);
        EXPECT_TRUE(read_file(directory + "/prog.mif") == expected_mif(expected));
    }
}

} // namespace
