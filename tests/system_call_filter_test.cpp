// The system-call filter a run installs once it is confined.
//
// Its list against what runs call: the real program is traced over the paths
// a run can take (natively under strace, with the filter in place; under
// qemu-user with -strace, which shows every call of the emulated machine's
// program) and every call it makes after installing the filter must be on the
// list compiled for this machine, read from the same lines the filter is made
// of. Every call the list takes from the traces must show in one of them.
//
// The filter itself, natively: installed in a child process, it lets the
// listed calls through and refuses the rest with EPERM, calls of another
// architecture too, and the process goes on.

#include "output/file_system.h"
#include "output/pinned_names.h"
#include "sandbox/sanitizer_build.h"
#include "sandbox/system_call_filter_linux.h"
#include "support/good_inputs.h"
#include "support/reference_text.h"
#include "support/requirements.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The names of the calls the filter allows on this machine, from the lines
// that make the filter: those the traces must show, and those kept for a
// reason of their own, which no trace shows.
#define ORVANE_ALLOW(call) #call,
#define ORVANE_ALLOW_FIRST_ARGUMENT(call, value) #call,
#define ORVANE_ALLOW_PINNED_RENAME(call) #call,
#define ORVANE_ALLOW_PINNED_RENAMEAT(call) #call,
#define ORVANE_ALLOW_PINNED_UNLINK(call) #call,
#define ORVANE_ALLOW_PINNED_UNLINKAT(call) #call,
#define ORVANE_ALLOW_UNTRACED(call)
const std::set<std::string> traced_calls = {
#include "sandbox/allowed_system_calls_linux.def"
};
#undef ORVANE_ALLOW
#undef ORVANE_ALLOW_FIRST_ARGUMENT
#undef ORVANE_ALLOW_UNTRACED
#define ORVANE_ALLOW(call)
#define ORVANE_ALLOW_FIRST_ARGUMENT(call, value)
#define ORVANE_ALLOW_UNTRACED(call) #call,
#undef ORVANE_ALLOW_PINNED_RENAME
#undef ORVANE_ALLOW_PINNED_RENAMEAT
#undef ORVANE_ALLOW_PINNED_UNLINK
#undef ORVANE_ALLOW_PINNED_UNLINKAT
#define ORVANE_ALLOW_PINNED_RENAME(call)
#define ORVANE_ALLOW_PINNED_RENAMEAT(call)
#define ORVANE_ALLOW_PINNED_UNLINK(call)
#define ORVANE_ALLOW_PINNED_UNLINKAT(call)
const std::set<std::string> untraced_calls = {
#include "sandbox/allowed_system_calls_linux.def"
};
#undef ORVANE_ALLOW
#undef ORVANE_ALLOW_FIRST_ARGUMENT
#undef ORVANE_ALLOW_UNTRACED
#undef ORVANE_ALLOW_PINNED_RENAME
#undef ORVANE_ALLOW_PINNED_RENAMEAT
#undef ORVANE_ALLOW_PINNED_UNLINK
#undef ORVANE_ALLOW_PINNED_UNLINKAT

bool starts_with(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// What a trace shows from the call that installs the filter on.
struct traced_run {
    bool filter_requested = false; // the call that installs the filter was made
    bool filter_installed = false; // and returned 0
    std::set<std::string> calls;   // the calls made after it
    std::vector<std::string> unreadable;
};

// The name of the call a line of the trace shows, "" for a line that shows
// none: a signal or the end of the process (strace's --- and +++), or the
// result of a call printed apart (qemu's " = ").
std::string call_on(const std::string& line, traced_run& run)
{
    if (line.empty() || starts_with(line, "---") || starts_with(line, "+++") || starts_with(line, " = ")) {
        return "";
    }
    if (starts_with(line, "Unknown syscall ")) { // qemu's words for a call it does not know
        return "unknown system call " + line.substr(16);
    }
    const std::size_t name_start = starts_with(line, "<... ") ? 5 : 0; // strace: a call resumed
    std::size_t name_end = name_start;
    while (name_end < line.size() && (std::islower(static_cast<unsigned char>(line[name_end])) != 0 ||
                                      std::isdigit(static_cast<unsigned char>(line[name_end])) != 0 ||
                                      line[name_end] == '_')) {
        ++name_end;
    }
    const char after = name_end < line.size() ? line[name_end] : '\0';
    if (name_end == name_start || (after != '(' && after != ' ')) {
        run.unreadable.push_back(line);
        return "";
    }
    return line.substr(name_start, name_end - name_start);
}

// Reads a log of strace (-o) or of qemu's -strace. Both may start a line with
// the process id.
traced_run read_trace(const std::string& log)
{
    traced_run run;
    for (std::size_t start = 0; start < log.size();) {
        const std::size_t end = std::min(log.find('\n', start), log.size());
        std::string line = log.substr(start, end - start);
        start = end + 1;
        const std::size_t digits = line.find_first_not_of("0123456789");
        if (digits != 0 && digits != std::string::npos && line[digits] == ' ') {
            line.erase(0, line.find_first_not_of(' ', digits));
        }
        if (!run.filter_requested) {
            // strace names the call and its arguments; qemu gives prctl's
            // numbers: PR_SET_SECCOMP is 22, SECCOMP_MODE_FILTER 2.
            run.filter_requested = starts_with(line, "prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER") ||
                                   starts_with(line, "seccomp(SECCOMP_SET_MODE_FILTER") ||
                                   starts_with(line, "prctl(22,2,");
            run.filter_installed =
                run.filter_requested && line.size() >= 4 && line.compare(line.size() - 4, 4, " = 0") == 0;
            continue;
        }
        const std::string call = call_on(line, run);
        if (!call.empty()) {
            run.calls.insert(call);
        }
    }
    return run;
}

// strace -D traces from a process of its own, which may still be writing
// the log when the run has ended: its last line, +++, says it is done.
std::string finished_strace_log(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string log = read_file(path);
    while (log.find("\n+++ ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        log = read_file(path);
    }
    return log;
}

std::string joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

// Opens the writing end of a named pipe once a run has opened it for reading,
// which the run does before it confines itself; -1 after ten seconds.
int open_pipe_when_read(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const int descriptor = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (descriptor >= 0 || errno != ENXIO) {
            return descriptor;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

// Waits until a run has read everything written into a pipe so far: it is
// then confined and waiting for more. False after ten seconds.
bool wait_until_read(int pipe_descriptor)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int unread = 1;
    while (ioctl(pipe_descriptor, FIONREAD, &unread) == 0 && unread > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return unread == 0;
}

bool write_all(int descriptor, const std::string& text)
{
    return write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// What the test does to a run whose second input is the named pipe pipe.hex,
// in the middle of its work.
enum class while_reading {
    nothing,                 // the second input is a file: the run is not held
    send_sigterm,            // after part of a record, so the handler runs confined
    put_directory_at_output, // a directory with a file in it, so the rename fails
};

struct path_case {
    const char* what;
    std::vector<std::string> arguments;
    std::function<void(const std::string& directory)> prepare;
    std::function<void()> before_exec;
    while_reading action;
    int status;
    bool converts;
    rlim_t file_size_limit = RLIM_INFINITY;
};

// Writes content into a pipe and makes its reading end standard input.
void pipe_into_standard_input(const std::string& content)
{
    int ends[2];
    if (pipe(ends) != 0 || !write_all(ends[1], content)) {
        _exit(125);
    }
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
}

class SystemCallFilter : public ::testing::Test {
protected:
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { remove_tree(directory); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    // Runs one case traced, in a directory of its own, and checks what the run
    // did; returns what the trace shows.
    traced_run run_traced(const path_case& c, const std::string& strace)
    {
        remove_tree(directory);
        EXPECT_EQ(mkdir(directory.c_str(), 0700), 0);
        write_file(path("prog.hex"), good_prog);
        write_file(path("data.hex"), good_data);
        EXPECT_EQ(mkfifo(path("pipe.hex").c_str(), 0600), 0);
        if (c.prepare) {
            c.prepare(directory);
        }
        const std::string trace = path("trace");
        run_options options;
        options.directory = directory;
        options.file_size_limit = c.file_size_limit;
        if (strace.empty()) {
            // qemu reads QEMU_STRACE and writes the trace to standard error.
            options.before_exec = [&c, trace] {
                if (c.before_exec) {
                    c.before_exec();
                }
                setenv("QEMU_STRACE", "1", 1);
                dup2(open(trace.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            };
        } else {
            // -D keeps the run's process id, which the test signals.
            options.before_exec = c.before_exec;
            options.wrapper = {strace, "-D", "-q", "-o", trace};
        }
        const started_run run = start_orvane(c.arguments, options);
        if (c.action != while_reading::nothing) {
            const int pipe_descriptor = open_pipe_when_read(path("pipe.hex"));
            EXPECT_GE(pipe_descriptor, 0) << "the run never opened its second input";
            if (c.action == while_reading::send_sigterm) {
                EXPECT_TRUE(write_all(pipe_descriptor, ":01") && wait_until_read(pipe_descriptor));
                kill(run.pid, SIGTERM);
            } else {
                EXPECT_EQ(mkdir(path("prog.mif").c_str(), 0700), 0);
                write_file(path("prog.mif/kept"), "");
                EXPECT_TRUE(write_all(pipe_descriptor, good_data));
            }
            close(pipe_descriptor);
        }
        const program_result result = finish_orvane(run);
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_EQ(result.output.find("Done!") != std::string::npos, c.converts) << result.output;
        if (c.converts) {
            memory_image image{};
            image[0] = 0x41;
            image[1] = 0x42;
            EXPECT_TRUE(read_file(path("prog.mif")) == expected_mif(image)) << "prog.mif is not the MIF";
        }
        for (const std::string& name : list_directory(directory)) {
            EXPECT_FALSE(starts_with(name, ".orvane-")) << "a temporary is left: " << name;
        }
        return read_trace(strace.empty() ? read_file(trace) : finished_strace_log(trace));
    }

    std::string directory = make_scratch_directory();
};

TEST_F(SystemCallFilter, ConfinedRunsCallOnlyWhatThisMachinesListAllows)
{
#ifdef ORVANE_ADDRESS_SANITIZER
    GTEST_SKIP() << "builds with AddressSanitizer leave the filter out (docs/security.md)";
#endif
    std::string strace;
    if (under_launcher() && !under_qemu()) {
        GTEST_SKIP() << "the program runs under a launcher that is not qemu-user, which cannot trace it";
    }
    if (!under_launcher()) {
        ORVANE_END_TEST_IF_UNMET(need_strace("it shows what a run calls"));
        strace = program_on_path("strace");
        if (prctl(PR_GET_SECCOMP) < 0) {
            GTEST_SKIP() << "the kernel has no seccomp: there is no filter to check";
        }
    }
    const std::string long_name(131071, 'x'); // the longest argument Linux passes, mapped apart when copied
    const path_case cases[] = {
        {"a conversion", {"prog.hex", "data.hex"}, nullptr, nullptr, while_reading::nothing, 0, true},
        {"an earlier output replaced", {"prog.hex", "data.hex"},
         [](const std::string& directory) { write_file(directory + "/prog.mif", "earlier\n"); }, nullptr,
         while_reading::nothing, 0, true},
        {"a bad checksum", {"prog.hex", "bad.hex"},
         [](const std::string& directory) { write_file(directory + "/bad.hex", ":0100010042BD\n"); }, nullptr,
         while_reading::nothing, 255, false},
        {"the first input missing", {"missing.hex", "data.hex"}, nullptr, nullptr, while_reading::nothing, 255, false},
        {"the second input missing", {"prog.hex", "missing.hex"}, nullptr, nullptr, while_reading::nothing, 255, false},
        {"a directory as the second input", {"prog.hex", "directory.hex"},
         [](const std::string& directory) { mkdir((directory + "/directory.hex").c_str(), 0700); }, nullptr,
         while_reading::nothing, 255, false},
        // Below the MIF's 56404 bytes, above what the trace of a run takes:
        // the limit holds for the tracer too.
        {"a write that fails", {"prog.hex", "data.hex"}, nullptr, nullptr, while_reading::nothing, 255, false, 40000},
        {"/dev/stdin on a file", {"prog.hex", "/dev/stdin"}, nullptr,
         [this] { dup2(open(path("data.hex").c_str(), O_RDONLY), STDIN_FILENO); }, while_reading::nothing, 0, true},
        {"/dev/stdin on a pipe", {"prog.hex", "/dev/stdin"}, nullptr, [] { pipe_into_standard_input(good_data); },
         while_reading::nothing, 0, true},
        {"a second input name of 128 KiB", {"prog.hex", long_name}, nullptr, nullptr, while_reading::nothing, 255,
         false},
        {"SIGTERM while an input is read", {"prog.hex", "pipe.hex"}, nullptr, nullptr, while_reading::send_sigterm,
         1000 + SIGTERM, false},
        {"a rename that fails", {"prog.hex", "pipe.hex"}, nullptr, nullptr, while_reading::put_directory_at_output,
         255, false},
    };
    std::set<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const traced_run run = run_traced(c, strace);
        ASSERT_TRUE(run.filter_requested) << "the trace shows no call that installs the filter";
        if (!under_launcher()) {
            EXPECT_TRUE(run.filter_installed) << "the filter was refused";
        }
        std::set<std::string> off_the_list;
        for (const std::string& call : run.calls) {
            if (traced_calls.count(call) == 0) {
                off_the_list.insert(call);
            }
        }
        EXPECT_EQ(joined(off_the_list), "") << "calls after the filter that are not on this machine's list";
        for (const std::string& line : run.unreadable) {
            ADD_FAILURE() << "a line of the trace shows no call: " << line;
        }
        seen.insert(run.calls.begin(), run.calls.end());
    }
    std::set<std::string> never_made;
    for (const std::string& call : traced_calls) {
        if (seen.count(call) == 0) {
            never_made.insert(call);
        }
    }
    EXPECT_EQ(joined(never_made), "") << "on the list, but no run called them: remove them, or say why they stay "
                                         "(ORVANE_ALLOW_UNTRACED)";
    std::set<std::string> traced_after_all;
    for (const std::string& call : untraced_calls) {
        if (seen.count(call) != 0) {
            traced_after_all.insert(call);
        }
    }
    EXPECT_EQ(joined(traced_after_all), "") << "kept as untraced, but a run called them (ORVANE_ALLOW)";
}

#ifdef __x86_64__
// getpid as a 32-bit x86 program calls it (int $0x80, number 20): the
// kernel's result, or -errno.
long getpid_as_32_bit_call()
{
    long result = 20;
    __asm__ __volatile__("int $0x80" : "+a"(result) : : "memory", "r8", "r9", "r10", "r11");
    return result;
}

// Whether this kernel runs 32-bit calls of a 64-bit process (its IA-32
// emulation); without it int $0x80 ends the process.
bool kernel_takes_32_bit_calls()
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(getpid_as_32_bit_call() == getpid() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

struct attempt {
    const char* what;
    std::function<long()> call;
    int refused_with; // 0: allowed
};

struct outcome {
    long result;
    int error;
};

TEST(SystemCallFilterInstalled, RefusesWithEpermAndTheProcessGoesOn)
{
#ifdef ORVANE_ADDRESS_SANITIZER
    GTEST_SKIP() << "builds with AddressSanitizer leave the filter out (docs/security.md)";
#endif
    if (under_launcher()) {
        GTEST_SKIP() << "the tests run under an emulator, which installs no filter";
    }
    if (prctl(PR_GET_SECCOMP) < 0) {
        GTEST_SKIP() << "the kernel has no seccomp: there is no filter to check";
    }
    const pid_t parent = getpid();
    // The names the filter lets a run rename and remove, pinned, and the
    // same names at other addresses, as a fault could make them.
    const std::string directory = make_scratch_directory();
    const std::string temporary = directory + "/.orvane-1-0.tmp";
    const std::string final_name = directory + "/prog.mif";
    write_file(temporary, "the temporary\n");
    pinned_names pinned{};
    ASSERT_EQ(pin_names(temporary, final_name, pinned), 0);
    const std::string other_temporary = temporary;
    const std::string other_final_name = final_name;
    std::vector<attempt> attempts = {
        {"rename, names at other addresses",
         [&] { return static_cast<long>(replace_file(other_temporary.c_str(), other_final_name.c_str())); }, EPERM},
        {"rename, the pinned temporary to another address",
         [&] { return static_cast<long>(replace_file(pinned.temporary, other_final_name.c_str())); }, EPERM},
        {"rename, another address to the pinned final name",
         [&] { return static_cast<long>(replace_file(other_temporary.c_str(), pinned.final_name)); }, EPERM},
        {"rename, the pinned names swapped",
         [&] { return static_cast<long>(replace_file(pinned.final_name, pinned.temporary)); }, EPERM},
        {"unlink, the pinned final name", [&] { return static_cast<long>(remove_file(pinned.final_name)); }, EPERM},
        {"unlink, the temporary at another address",
         [&] { return static_cast<long>(remove_file(other_temporary.c_str())); }, EPERM},
        {"rename, the pinned names", [&] { return static_cast<long>(replace_file(pinned.temporary, pinned.final_name)); },
         0},
        // The kernel's answer, not the filter's: the temporary is gone.
        {"unlink, the pinned temporary", [&] { return static_cast<long>(remove_file(pinned.temporary)); }, ENOENT},
        {"mprotect, the pinned names made writable",
         [] { return static_cast<long>(mprotect(pinned_memory(), pinned_memory_size, PROT_READ | PROT_WRITE)); },
         EPERM},
        {"munmap, the pinned names", [] { return static_cast<long>(munmap(pinned_memory(), pinned_memory_size)); },
         EPERM},
        {"madvise, the pinned names dropped",
         [] { return static_cast<long>(madvise(pinned_memory(), pinned_memory_size, MADV_DONTNEED)); }, EPERM},
        {"mremap, the pinned names moved",
         [] {
             const void* moved = mremap(pinned_memory(), pinned_memory_size, pinned_memory_size, 0);
             return moved == MAP_FAILED ? -1L : 0L;
         },
         EPERM},
        {"shmat", [] { return shmat(0, nullptr, 0) == reinterpret_cast<void*>(-1) ? -1L : 0L; }, EPERM},
        {"process_vm_writev into this process",
         [] {
             char byte = 'x';
             iovec local{&byte, 1};
             iovec remote{pinned_memory(), 1};
             return static_cast<long>(process_vm_writev(getpid(), &local, 1, &remote, 1, 0));
         },
         EPERM},
        {"open /proc/self/mem", [] { return static_cast<long>(open("/proc/self/mem", O_RDWR)); }, EPERM},
        {"getpid, on the list", [] { return static_cast<long>(getpid()); }, 0},
        {"tgkill, signal 0 to this process", [] { return syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), 0); }, 0},
        {"tgkill to the parent", [parent] { return syscall(SYS_tgkill, parent, parent, 0); }, EPERM},
        {"kill to the parent", [parent] { return static_cast<long>(kill(parent, 0)); }, EPERM},
        {"open", [] { return static_cast<long>(open("/dev/null", O_RDONLY)); }, EPERM},
        {"socket", [] { return static_cast<long>(socket(AF_UNIX, SOCK_STREAM, 0)); }, EPERM},
        {"ioctl on standard input",
         [] {
             int unread = 0;
             return static_cast<long>(ioctl(STDIN_FILENO, FIONREAD, &unread));
         },
         EPERM},
        {"mmap",
         [] {
             const void* mapped = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             return mapped == MAP_FAILED ? -1L : 0L;
         },
         EPERM},
#ifdef __X32_SYSCALL_BIT
        {"getpid as an x32 call", [] { return syscall(__X32_SYSCALL_BIT | SYS_getpid); }, EPERM},
#endif
    };
#ifdef __x86_64__
    if (kernel_takes_32_bit_calls()) {
        attempts.push_back({"getpid as a 32-bit call",
                            [] {
                                const long result = getpid_as_32_bit_call();
                                errno = result < 0 ? static_cast<int>(-result) : 0;
                                return result < 0 ? -1L : result;
                            },
                            EPERM});
    }
#endif
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || filter_system_calls(pinned) != 0) {
            _exit(2);
        }
        for (const attempt& a : attempts) {
            errno = 0;
            const long result = a.call();
            const outcome o{result, errno};
            if (write(ends[1], &o, sizeof o) != sizeof o) {
                _exit(3);
            }
        }
        _exit(0);
    }
    close(ends[1]);
    std::vector<outcome> outcomes(attempts.size());
    std::size_t got = 0;
    for (ssize_t n = 1; n > 0 && got < outcomes.size() * sizeof(outcome);) {
        n = read(ends[0], reinterpret_cast<char*>(outcomes.data()) + got, outcomes.size() * sizeof(outcome) - got);
        got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(read_file(final_name), "the temporary\n") << "the pinned rename did not happen";
    remove_tree(directory);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status)
                                   << ": a refused call must fail, not kill";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "2: the filter was not installed";
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        SCOPED_TRACE(attempts[i].what);
        if (attempts[i].refused_with == 0) {
            EXPECT_GE(outcomes[i].result, 0) << "errno " << outcomes[i].error;
        } else {
            EXPECT_EQ(outcomes[i].result, -1);
            EXPECT_EQ(outcomes[i].error, attempts[i].refused_with) << std::strerror(outcomes[i].error);
        }
    }
}

} // namespace
