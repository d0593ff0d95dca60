// What a run does to the files around it: an earlier output survives every
// failure, a write error is a failure, no input is ever overwritten, and names
// of any length are used whole.

#include "support/platform.h"
#include "support/reference_text.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string good_input = hex_record(0x0100, 0, {0xC3, 0x00, 0x01}) + "\n:00000001FF\n";
const std::string earlier_output = "an earlier, good prog.mif\n";

class OutputSafety : public ::testing::Test {
protected:
    void TearDown() override { remove_tree(directory); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    program_result run(const std::vector<std::string>& arguments, rlim_t file_size_limit = RLIM_INFINITY) const
    {
        return run_orvane(arguments, {directory, "", file_size_limit});
    }

    std::string directory = make_scratch_directory();
};

memory_image good_image()
{
    memory_image image{};
    image[0x100] = 0xC3;
    image[0x102] = 0x01;
    return image;
}

// Every way a run can fail after the output name is known must leave an
// earlier output as it was, and no temporary beside it.
TEST_F(OutputSafety, FailedRunsKeepTheEarlierOutput)
{
    const struct {
        const char* what;
        std::string second_input;
        rlim_t file_size_limit;
        std::string expected_tail;
    } cases[] = {
        {"bad checksum", ":0100000041BD\n", RLIM_INFINITY,
         "ERROR: Bad checksum in file 'data.hex' at line 1\r\n\nERROR: Could not load file 'data.hex'."},
        {"record too short", ":0100000041\n", RLIM_INFINITY,
         "ERROR: Record too short in file 'data.hex' at line 1\r\n\nERROR: Could not load file 'data.hex'."},
        {"disk full", good_input, 4096, "\nERROR: Could not write file 'prog.mif'."},
    };
    for (const auto& c : cases) {
        for (const bool output_existed : {true, false}) {
            write_file(path("prog.hex"), good_input);
            write_file(path("data.hex"), c.second_input);
            std::remove(path("prog.mif").c_str());
            if (output_existed) {
                write_file(path("prog.mif"), earlier_output);
            }
            const program_result result = run({"prog.hex", "data.hex"}, c.file_size_limit);
            EXPECT_EQ(result.status, 255) << c.what;
            EXPECT_EQ(result.output, as_written("Converting 'prog.hex'+'data.hex' to 'prog.mif'..." + c.expected_tail))
                << c.what;
            const std::vector<std::string> expected_files =
                output_existed ? std::vector<std::string>{"data.hex", "prog.hex", "prog.mif"}
                               : std::vector<std::string>{"data.hex", "prog.hex"};
            EXPECT_EQ(list_directory(directory), expected_files) << c.what;
            if (output_existed) {
                EXPECT_EQ(read_file(path("prog.mif")), earlier_output) << c.what;
            }
        }
    }
}

// An existing output keeps its access bits, but not set-user-ID, set-group-ID
// or sticky bits: the new file is text the run wrote, and whoever set those
// bits on the earlier file (another user, in a shared directory) must not
// choose the privileges of the caller's new one.
TEST_F(OutputSafety, ReplacesAnEarlierOutputOnSuccess)
{
    const struct {
        mode_t earlier;
        mode_t kept;
    } modes[] = {{0640, 0640}, {0604, 0604}, {04755, 0755}, {02775, 0775}, {01666, 0666}};
    write_file(path("prog.hex"), good_input);
    write_file(path("data.hex"), "");
    for (const auto& mode : modes) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode.earlier));
        SCOPED_TRACE(std::string("earlier output with mode ") + octal);
        write_file(path("prog.mif"), earlier_output);
        ASSERT_EQ(chmod(path("prog.mif").c_str(), mode.earlier), 0);
        const program_result result = run({"prog.hex", "data.hex"});
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(read_file(path("prog.mif")), as_written(expected_mif(good_image())));
        EXPECT_EQ(list_directory(directory), (std::vector<std::string>{"data.hex", "prog.hex", "prog.mif"}));
        struct stat status {};
        ASSERT_EQ(stat(path("prog.mif").c_str(), &status), 0);
        if (!on_windows()) {
            EXPECT_EQ(status.st_mode & 07777, mode.kept) << "an existing output keeps its permissions";
        }
    }
    if (on_windows()) {
        GTEST_SKIP() << "Windows files have no permission bits to keep";
    }
}

TEST_F(OutputSafety, NewOutputGetsPermissionsFromTheUmask)
{
    if (on_windows()) {
        GTEST_SKIP() << "Windows has no umask";
    }
    write_file(path("prog.hex"), good_input);
    write_file(path("data.hex"), "");
    for (const mode_t mask : {022, 077, 002}) {
        std::remove(path("prog.mif").c_str());
        const mode_t previous = umask(mask);
        const program_result result = run({"prog.hex", "data.hex"});
        umask(previous);
        ASSERT_EQ(result.status, 0) << result.output;
        struct stat status {};
        ASSERT_EQ(stat(path("prog.mif").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666U & ~mask) << "umask " << mask;
    }
}

TEST_F(OutputSafety, WritesThroughASymbolicLink)
{
    if (on_windows()) {
        GTEST_SKIP() << "Windows has no POSIX symbolic links for the build to follow";
    }
    write_file(path("prog.hex"), good_input);
    write_file(path("data.hex"), "");
    write_file(path("target.mif"), earlier_output);
    ASSERT_EQ(symlink("target.mif", path("prog.mif").c_str()), 0);
    const program_result result = run({"prog.hex", "data.hex"});
    EXPECT_EQ(result.status, 0) << result.output;
    struct stat status {};
    ASSERT_EQ(lstat(path("prog.mif").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(read_file(path("target.mif")), expected_mif(good_image()));
}

// However the output's name reaches an input (the same name, another spelling,
// a hard or a symbolic link), the run refuses before it writes anything.
TEST_F(OutputSafety, RefusesAnOutputThatIsAlsoAnInput)
{
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        const char* link_name; // made a link to prog.mif first, when not null
        bool hard_link;
        const char* output_name;
    } cases[] = {
        {"first input is the output", {"prog.mif", "data.hex"}, nullptr, false, "prog.mif"},
        {"second input spelled another way", {"prog.hex", "./prog.mif"}, nullptr, false, "prog.mif"},
        {"second input a hard link", {"prog.hex", "other.hex"}, "other.hex", true, "prog.mif"},
        {"second input a symbolic link", {"prog.hex", "other.hex"}, "other.hex", false, "prog.mif"},
    };
    for (const auto& c : cases) {
        remove_tree(directory);
        ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
        write_file(path("prog.hex"), good_input);
        write_file(path("data.hex"), good_input);
        write_file(path("prog.mif"), good_input);
        if (c.link_name != nullptr) {
            const int made = c.hard_link ? link(path("prog.mif").c_str(), path(c.link_name).c_str())
                                         : symlink("prog.mif", path(c.link_name).c_str());
            ASSERT_EQ(made, 0);
        }
        const std::string before = read_file(path("prog.mif"));
        const program_result result = run(c.arguments);
        EXPECT_EQ(result.status, 255) << c.what;
        EXPECT_EQ(result.output, as_written("Converting '" + c.arguments[0] + "'+'" + c.arguments[1] + "' to '" +
                                            c.output_name + "'...\nERROR: Output file '" + c.output_name +
                                            "' is also an input."))
            << c.what;
        EXPECT_EQ(read_file(path("prog.mif")), before) << c.what;
        EXPECT_EQ(read_file(path("prog.hex")), good_input) << c.what;
        // Refused before anything is made: no temporary either.
        std::vector<std::string> expected_names = {"data.hex", "prog.hex", "prog.mif"};
        if (c.link_name != nullptr) {
            expected_names.push_back(c.link_name);
        }
        std::vector<std::string> names = list_directory(directory);
        std::sort(names.begin(), names.end());
        std::sort(expected_names.begin(), expected_names.end());
        EXPECT_EQ(names, expected_names) << c.what;
    }
}

std::string nested_path(std::size_t total_length)
{
    std::string path;
    while (path.size() + 101 < total_length) {
        path += std::string(100, 'd') + "/";
    }
    return path + std::string(total_length - path.size() - 4, 'p') + ".hex";
}

// A name is never cut to a fixed length: a cut name would open or write a
// different file.
TEST_F(OutputSafety, UsesLongNamesWhole)
{
    const std::string name = nested_path(300);
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        ASSERT_EQ(mkdir((directory + "/" + name.substr(0, slash)).c_str(), 0755), 0);
    }
    write_file(path(name), good_input);
    write_file(path("data.hex"), "");
    const std::string output = name.substr(0, name.size() - 4) + ".mif";
    const program_result result = run({name, "data.hex"});
    // A Windows path ends at 259 characters, so there the output is refused.
    const per_platform<std::string> outcome = {"...   Done!\n", "...\nError: Can't create file `" + output + "`.\n"};
    EXPECT_EQ(result.output, as_written("Converting '" + name + "'+'data.hex' to '" + output + "'" + outcome.get()));
    const per_platform<std::string> written = {expected_mif(good_image()), ""};
    EXPECT_EQ(read_file(path(output)), as_written(written.get()));

    const std::string stem(5000, 'n');
    const std::string too_long = stem + ".hex";
    const program_result unreadable = run({"data.hex", too_long});
    EXPECT_EQ(unreadable.status, 255);
    // Compared as a truth value: a failure would otherwise print 20 KB of names.
    EXPECT_TRUE(unreadable.output == as_written("Converting 'data.hex'+'" + too_long + "' to 'data.mif'...Error: Can't open file `" +
                                                too_long + "`.\r\n\nERROR: Could not load file '" + too_long + "'."))
        << unreadable.output.substr(0, 200);
    const program_result uncreatable = run({too_long, "data.hex"});
    EXPECT_EQ(uncreatable.status, 255);
    EXPECT_TRUE(uncreatable.output == as_written("Converting '" + too_long + "'+'data.hex' to '" + stem +
                                                 ".mif'...\nError: Can't create file `" + stem + ".mif`.\n"))
        << uncreatable.output.substr(0, 200);
    EXPECT_EQ(list_directory(directory).size(), 2U) << "data.hex and the long input's first directory, nothing else";
}

} // namespace
