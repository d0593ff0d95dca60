// The sandbox a run enters once its output's name is resolved, before it reads
// an input (Landlock, on Linux). In a child process, through confine_run
// (seal_test.cpp): every right a run keeps still works, and every right it
// gives up is refused. Through the real binary: real runs, with inputs and outputs named in every
// way a shell or make names them, enter the sandbox and convert. What a run
// does where the kernel refuses the sandbox is in sandbox_fallback_test.cpp.

#include "sandbox/sandbox.h"
#include "sandbox/sanitizer_build.h"
#include "support/converted.h"
#include "support/good_inputs.h"
#include "support/landlock_version.h"
#include "support/platform.h"
#include "support/reference_text.h"
#include "support/requirements.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstddef>
#include <fcntl.h>
#include <functional>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class Sandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"in", "elsewhere"}) {
            ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0);
        }
        write_file(path("in/prog.hex"), good_prog);
        write_file(path("elsewhere/data.hex"), good_data);
        ASSERT_EQ(symlink("../elsewhere/data.hex", path("in/data-link.hex").c_str()), 0);
    }
    void TearDown() override { remove_tree(directory); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    std::string directory = make_scratch_directory();
};

bool write_all_to(int descriptor, const std::string& text)
{
    return write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Writes content into descriptor from a process of its own, which nobody has
// to wait for, and closes it. For a named pipe (descriptor -1), opens it for
// writing first, which waits until the run opens it for reading.
void feed_in_background(int descriptor, const std::string& fifo, const std::string& content)
{
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            close(STDOUT_FILENO); // the run's output ends when the run ends, not this process
            alarm(20);            // a run that never reads must not leave it behind
            const int target = descriptor >= 0 ? descriptor : open(fifo.c_str(), O_WRONLY);
            _exit(write(target, content.data(), content.size()) == static_cast<ssize_t>(content.size()) ? 0 : 1);
        }
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    if (descriptor >= 0) {
        close(descriptor);
    }
}

// How many calls of landlock_restrict_self a log of strace records, and how
// many of them returned 0.
std::string restrictions(const std::string& log)
{
    int calls = 0;
    int successes = 0;
    for (std::size_t start = 0; start < log.size();) {
        const std::size_t end = std::min(log.find('\n', start), log.size());
        const std::string line = log.substr(start, end - start);
        if (line.find("landlock_restrict_self(") != std::string::npos) {
            ++calls;
            successes += line.size() >= 4 && line.compare(line.size() - 4, 4, " = 0") == 0 ? 1 : 0;
        }
        start = end + 1;
    }
    return std::to_string(calls) + (calls == 1 ? " call, " : " calls, ") + std::to_string(successes) + " returned 0";
}

// Real runs under strace: each must restrict itself once, successfully, and
// still read its inputs however they are named and write its output wherever
// its name leads.
TEST_F(Sandbox, RealRunsEnterItAndStillConvert)
{
    if (on_windows()) {
        GTEST_SKIP() << "the Windows build has no sandbox";
    }
    if (under_launcher()) {
        GTEST_SKIP() << "the program runs under an emulator, which strace would trace instead";
    }
    ORVANE_END_TEST_IF_UNMET(need_strace("it shows whether a run entered the sandbox"));
    const std::string strace = program_on_path("strace");
    if (landlock_version() == 0) {
        GTEST_SKIP() << no_landlock;
    }
    const std::string data = path("elsewhere/data.hex");
    const struct {
        const char* what;
        std::string second_input;
        std::function<void()> before_exec;
        std::string written = "in/prog.mif";
        bool second_gives_data = true;
    } cases[] = {
        {"two files in two directories", data, nullptr},
        {"second input through a symbolic link", "data-link.hex", nullptr},
        {"second input a named pipe", "pipe.hex", [this] { feed_in_background(-1, path("in/pipe.hex"), good_data); }},
        {"/dev/stdin reading a file", "/dev/stdin",
         [data] { dup2(open(data.c_str(), O_RDONLY), STDIN_FILENO); }},
        {"/dev/stdin reading a pipe", "/dev/stdin",
         [] {
             int ends[2];
             if (pipe(ends) == 0) {
                 dup2(ends[0], STDIN_FILENO);
                 close(ends[0]);
                 feed_in_background(ends[1], "", good_data);
             }
         }},
        {"/proc/self/fd/7 open on a file", "/proc/self/fd/7", [data] { dup2(open(data.c_str(), O_RDONLY), 7); }},
        {"a device", "/dev/null", nullptr, "in/prog.mif", false},
        {"output through a symbolic link into another directory", data,
         [this] { symlink("../elsewhere/target.mif", path("in/prog.mif").c_str()); }, "elsewhere/target.mif"},
    };
    const std::string trace = path("trace");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path("in/prog.mif").c_str());
        std::remove(path("elsewhere/target.mif").c_str());
        std::remove(path("in/pipe.hex").c_str());
        ASSERT_EQ(mkfifo(path("in/pipe.hex").c_str(), 0600), 0);
        run_options options;
        options.directory = path("in");
        options.before_exec = c.before_exec;
        options.wrapper = {strace, "-f", "-qq", "-o", trace, "-e", "trace=landlock_restrict_self"};
        const program_result result = run_orvane({"prog.hex", c.second_input}, options);

        EXPECT_TRUE(converted(result, "prog.hex", c.second_input, path(c.written),
                              c.second_gives_data ? mif_of_good_inputs() : mif_of_good_prog()));
        EXPECT_EQ(restrictions(read_file(trace)), "1 call, 1 returned 0");
    }
}

// What a confined run holds when it first reads an input: standard input,
// output and error, its two inputs and its temporary, nothing else; neither
// the Landlock ruleset nor the output directory's descriptor that made its
// rule, nor a descriptor the caller left open. The first input is a named
// pipe that the test holds open for writing, so the run waits in its first
// read, where the test lists /proc/<pid>/fd.
TEST_F(Sandbox, AtItsFirstReadARunHoldsOnlyItsOwnDescriptors)
{
    if (on_windows()) {
        GTEST_SKIP() << "the Windows build has no sandbox";
    }
    if (under_launcher()) {
        GTEST_SKIP() << "the program runs under an emulator, whose own descriptors it would hold too";
    }
    ASSERT_EQ(mkfifo(path("in/pipe.hex").c_str(), 0600), 0);
    const int writer = open(path("in/pipe.hex").c_str(), O_RDWR | O_CLOEXEC); // never blocks
    ASSERT_GE(writer, 0);
    run_options options;
    options.directory = path("in");
    options.before_exec = [] { dup2(open("/dev/null", O_RDONLY), 7); }; // a caller's 7</dev/null
    const started_run run = start_orvane({"pipe.hex", "../elsewhere/data.hex"}, options);
    ASSERT_GE(run.pid, 0);

    // Blocked in a read of the named pipe: /proc/<pid>/syscall gives the call
    // and its first argument, the descriptor.
    const std::string proc = "/proc/" + std::to_string(run.pid);
    const auto target_of = [&proc](const std::string& descriptor) {
        char target[4096] = {};
        const ssize_t length = readlink((proc + "/fd/" + descriptor).c_str(), target, sizeof target - 1);
        return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string("?");
    };
    bool waiting = false;
    for (int tries = 0; tries < 5000 && !waiting; ++tries) {
        long call = -1;
        unsigned long descriptor = 0;
        waiting = std::sscanf(read_file(proc + "/syscall").c_str(), "%ld %lx", &call, &descriptor) == 2 &&
                  call == SYS_read && target_of(std::to_string(descriptor)) == path("in/pipe.hex");
        if (!waiting) {
            usleep(2000);
        }
    }
    std::vector<std::string> held;
    for (const std::string& entry : list_directory(proc + "/fd")) {
        if (std::stoi(entry) <= 2) {
            held.push_back("standard " + entry);
            continue;
        }
        const std::string name = target_of(entry);
#ifdef ORVANE_ADDRESS_SANITIZER
        if (name.rfind("pipe:", 0) == 0) {
            continue; // the sanitizer's symbolizer, started before the sandbox
        }
#endif
        held.push_back(name);
    }
    std::sort(held.begin(), held.end());
    const std::string temporary = path("in/.orvane-" + std::to_string(run.pid) + "-0.tmp");

    EXPECT_TRUE(write_all_to(writer, good_prog));
    close(writer);
    const program_result result = finish_orvane(run);
    ASSERT_TRUE(waiting) << "the run never waited in read";
    std::vector<std::string> expected = {"standard 0", "standard 1", "standard 2", path("in/pipe.hex"),
                                         path("elsewhere/data.hex"), temporary};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(held, expected);
    EXPECT_TRUE(converted(result, "pipe.hex", "../elsewhere/data.hex", path("in/pipe.mif"), mif_of_good_inputs()));
}

} // namespace
