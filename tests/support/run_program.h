#ifndef ORVANE_TESTS_SUPPORT_RUN_PROGRAM_H
#define ORVANE_TESTS_SUPPORT_RUN_PROGRAM_H

#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct run_options {
    std::string directory;                 // working directory; empty: the test's own
    std::string program_path;              // argv[0]; empty: the binary's path
    rlim_t file_size_limit = RLIM_INFINITY; // RLIMIT_FSIZE for the run, SIGXFSZ ignored
    // Called in the child after fork, just before exec (which keeps the
    // process id): to run the program as another user, or to put files at
    // names made from the run's process id. It may end the child with _exit.
    // The test programs have one thread where they use it, so the child may
    // do what the parent could.
    std::function<void()> before_exec = nullptr;
    // A command the run goes through, such as a tracer, found on PATH; the
    // program's path and arguments follow it. "{pid}" in a word stands for
    // the run's process id (a tracer that keeps it: strace -D). Empty: none.
    std::vector<std::string> wrapper = {};
};

struct program_result {
    std::string output; // everything written to standard output
    int status;         // the exit status (0-255), or 1000 + signal number
};

// Runs the converter under test with the given arguments and collects its
// standard output. The binary is the one this suite was built with, unless
// ORVANE_TEST_BINARY names another; ORVANE_TEST_LAUNCHER, when set, is put in
// front of it (an emulator, for instance).
program_result run_orvane(const std::vector<std::string>& arguments, const run_options& options = {});

// The same in two halves, for tests that act on a run while it works.
struct started_run {
    pid_t pid;     // -1 when the run could not be started
    int output_fd; // the read end of its standard output
};
started_run start_orvane(const std::vector<std::string>& arguments, const run_options& options = {});
// Collects the output until the run closes it, and waits for the run.
program_result finish_orvane(const started_run& run);

std::string orvane_binary();

// The path of an executable called name in a directory of PATH, or "" when
// there is none.
std::string program_on_path(const std::string& name);

// The program under test runs through ORVANE_TEST_LAUNCHER (an emulator).
bool under_launcher();
// ... and the launcher is qemu-user, whose QEMU_* variables it reads.
bool under_qemu();

#endif
