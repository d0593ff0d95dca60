// Runs stopped by a signal, and runs that race for one output. The second
// input is a named pipe that the test holds open, so a run stops inside its
// work, with its temporary beside the output, for as long as the test wants.

#include "support/good_inputs.h"
#include "support/reference_text.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string earlier_output = "an earlier output, which an interrupted run must keep\n";

// Opens the writing end of a named pipe once a run has opened it for
// reading; gives up after ten seconds, so a run that never reads it fails the
// test instead of hanging it. -1 on failure.
int open_pipe_when_read(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const int descriptor = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (descriptor >= 0) {
            return descriptor;
        }
        if (errno != ENXIO) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

bool write_all(int descriptor, const std::string& text)
{
    return write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool has_temporary(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (name.rfind(".orvane-", 0) == 0) {
            return true;
        }
    }
    return false;
}

class Interruption : public ::testing::Test {
protected:
    // The tests write into named pipes: a reader that stops early must fail an
    // assertion, not end the test program by SIGPIPE without a message.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { remove_tree(directory); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    std::string directory = make_scratch_directory();
};

TEST_F(Interruption, SignalLeavesNoTemporaryAndKeepsTheEarlierOutput)
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        for (const bool with_earlier_output : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + (with_earlier_output ? ", earlier output" : ""));
            remove_tree(directory);
            ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
            write_file(path("prog.hex"), good_prog);
            ASSERT_EQ(mkfifo(path("data.hex").c_str(), 0600), 0);
            if (with_earlier_output) {
                write_file(path("prog.mif"), earlier_output);
            }
            // No core file from SIGQUIT: it would be one more file in the directory.
            const auto no_core_file = [] {
                const rlimit none{0, 0};
                setrlimit(RLIMIT_CORE, &none);
            };
            const started_run run = start_orvane({"prog.hex", "data.hex"}, {directory, "", RLIM_INFINITY, no_core_file});
            ASSERT_GT(run.pid, 0);
            const int pipe_end = open_pipe_when_read(path("data.hex"));
            ASSERT_GE(pipe_end, 0) << "the run never opened its second input";
            // Half a file: the run has taken these bytes and waits for more.
            EXPECT_TRUE(write_all(pipe_end, ":0100010042BC\n:01000200"));
            EXPECT_TRUE(has_temporary(list_directory(directory))) << "nothing to clean up: the test proves nothing";
            kill(run.pid, signal_number);
            const program_result result = finish_orvane(run);
            close(pipe_end);

            EXPECT_EQ(result.status, 1000 + signal_number) << "the run must end by the signal it got";
            EXPECT_EQ(result.output, "Converting 'prog.hex'+'data.hex' to 'prog.mif'...");
            const std::vector<std::string> expected_files =
                with_earlier_output ? std::vector<std::string>{"data.hex", "prog.hex", "prog.mif"}
                                    : std::vector<std::string>{"data.hex", "prog.hex"};
            EXPECT_EQ(list_directory(directory), expected_files);
            EXPECT_EQ(read_file(path("prog.hex")), good_prog);
            if (with_earlier_output) {
                EXPECT_EQ(read_file(path("prog.mif")), earlier_output);
            }
        }
    }
}

// nohup ignores SIGHUP, and a shell ignores SIGINT and SIGQUIT for a script's
// background jobs: such a run must go on through the signal and convert.
TEST_F(Interruption, SignalsTheCallerIgnoresLeaveTheRunGoing)
{
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal_number));
        remove_tree(directory);
        ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
        write_file(path("prog.hex"), good_prog);
        ASSERT_EQ(mkfifo(path("data.hex").c_str(), 0600), 0);
        run_options options;
        options.directory = directory;
        options.before_exec = [signal_number] { std::signal(signal_number, SIG_IGN); };
        const started_run run = start_orvane({"prog.hex", "data.hex"}, options);
        ASSERT_GT(run.pid, 0);
        const int pipe_end = open_pipe_when_read(path("data.hex"));
        ASSERT_GE(pipe_end, 0) << "the run never opened its second input";
        EXPECT_TRUE(write_all(pipe_end, ":0100010042BC\n"));
        kill(run.pid, signal_number);
        EXPECT_TRUE(write_all(pipe_end, ":00000001FF\n"));
        close(pipe_end);
        const program_result result = finish_orvane(run);

        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "Converting 'prog.hex'+'data.hex' to 'prog.mif'...   Done!\n");
        memory_image image{};
        image[0] = 0x41;
        image[1] = 0x42;
        EXPECT_TRUE(read_file(path("prog.mif")) == expected_mif(image)) << "prog.mif is not the MIF";
    }
}

// As make -j can start them: several runs with one output name, each with its
// own second input, held at the same point and then let go together. The
// output must be one run's complete MIF, never a mixture.
TEST_F(Interruption, ConcurrentRunsLeaveOneCompleteOutput)
{
    constexpr int run_count = 6;
    constexpr int rounds = 5;
    write_file(path("prog.hex"), good_prog);
    std::vector<std::string> possible_outputs;
    for (int k = 0; k < run_count; ++k) {
        memory_image image{};
        image[0] = 0x41;
        image[0x100 + k] = static_cast<std::uint8_t>(0xA0 + k);
        possible_outputs.push_back(expected_mif(image));
    }
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<started_run> runs;
        std::vector<int> pipe_ends;
        for (int k = 0; k < run_count; ++k) {
            const std::string input = "data" + std::to_string(k) + ".hex";
            std::remove(path(input).c_str());
            ASSERT_EQ(mkfifo(path(input).c_str(), 0600), 0);
            runs.push_back(start_orvane({"prog.hex", input}, {directory, "", RLIM_INFINITY}));
        }
        for (int k = 0; k < run_count; ++k) {
            pipe_ends.push_back(open_pipe_when_read(path("data" + std::to_string(k) + ".hex")));
            ASSERT_GE(pipe_ends.back(), 0);
        }
        for (int k = 0; k < run_count; ++k) {
            EXPECT_TRUE(write_all(pipe_ends[static_cast<std::size_t>(k)],
                                  hex_record(0x100 + static_cast<unsigned>(k), 0, {static_cast<std::uint8_t>(0xA0 + k)}) +
                                      "\n"));
        }
        for (const int pipe_end : pipe_ends) {
            close(pipe_end);
        }
        for (const started_run& run : runs) {
            const program_result result = finish_orvane(run);
            EXPECT_EQ(result.status, 0) << result.output;
        }
        const std::vector<std::string> names = list_directory(directory);
        EXPECT_FALSE(has_temporary(names));
        EXPECT_EQ(names.size(), static_cast<std::size_t>(run_count) + 2) << "the inputs and prog.mif";
        const std::string output = read_file(path("prog.mif"));
        bool one_of_them = false;
        for (const std::string& possible : possible_outputs) {
            one_of_them = one_of_them || output == possible;
        }
        EXPECT_TRUE(one_of_them) << "prog.mif is no run's complete output (" << output.size() << " bytes)";
    }
}

} // namespace
