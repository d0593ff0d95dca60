// The sandbox a run enters once its output's name is resolved, before it reads
// an input (Landlock, on Linux). In a child process, through enter_sandbox:
// every right a run keeps still works, and every right it gives up is refused.
// Through the real binary: where the kernel offers no Landlock the run still
// converts, and real runs, with inputs and outputs named in every way a shell
// or make names them, enter the sandbox and convert.

#include "front/sandbox.h"
#include "support/platform.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <functional>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string good_prog = ":0100000041BE\n:00000001FF\n";
const std::string good_data = ":0100010042BC\n:00000001FF\n";

// The version of Landlock the kernel offers this process, 0 for none.
long landlock_version()
{
    const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 ? version : 0;
}

const char* const no_landlock = "the kernel offers this process no Landlock (older than 5.13, switched off, or an "
                                "emulator that does not pass it on): there is no sandbox to test";

// What an attempt gives: 0 when it worked, otherwise its errno.
int outcome(bool worked)
{
    return worked ? 0 : errno;
}

int open_and_close(const std::string& path, int flags)
{
    const int descriptor = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
        close(descriptor);
    }
    return outcome(descriptor >= 0);
}

// 0 when path holds exactly content; EIO when it holds something else.
int read_back(const std::string& path, const std::string& content)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return errno;
    }
    std::string text(content.size() + 1, '\0');
    const ssize_t got = read(descriptor, text.data(), text.size());
    close(descriptor);
    return got >= 0 && text.substr(0, static_cast<std::size_t>(got)) == content ? 0 : EIO;
}

int make_and_write(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return errno;
    }
    const bool written = write(descriptor, "text\n", 5) == 5;
    close(descriptor);
    return written ? 0 : EIO;
}

// Execution is tried in a grandchild, which a successful exec replaces.
int run_a_program()
{
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/true", "true", static_cast<char*>(nullptr));
        _exit(errno);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
}

int connect_to(int family, const sockaddr* address, socklen_t length)
{
    const int client = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int result = outcome(connect(client, address, length) == 0);
    close(client);
    return result;
}

int bind_a_tcp_port()
{
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result = outcome(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    close(server);
    return result;
}

struct right_case {
    const char* what;
    std::function<int()> attempt; // 0 when it worked, otherwise its errno
    int refused_with;             // 0: the sandbox keeps this right
    long from_version = 1;        // the first Landlock version that can take it
};

class Sandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"in", "elsewhere", "out"}) {
            ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0);
        }
        write_file(path("in/prog.hex"), good_prog);
        write_file(path("in/beside.txt"), "beside the first input\n");
        write_file(path("elsewhere/data.hex"), good_data);
        write_file(path("elsewhere/other.txt"), "beside the second input\n");
        ASSERT_EQ(symlink("../elsewhere/data.hex", path("in/data-link.hex").c_str()), 0);
        write_file(path("out/earlier.mif"), "an earlier output\n");
        write_file(path("out/secret.txt"), "beside the output\n");
    }
    void TearDown() override { remove_tree(directory); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    // Enters the sandbox in a child process, as a run with the inputs
    // in/prog.hex and in/data-link.hex and the output out/prog.mif would, and
    // tries each case there. Returns the version entered, then the outcome of
    // each case.
    std::vector<int> outcomes_in_sandbox(const std::vector<right_case>& cases) const
    {
        int results_pipe[2];
        if (pipe(results_pipe) != 0) {
            return {};
        }
        const pid_t child = fork();
        if (child == 0) {
            close(results_pipe[0]);
            std::vector<int> results{enter_sandbox(path("in/prog.hex"), path("in/data-link.hex"), path("out/prog.mif"))};
            for (const right_case& c : cases) {
                results.push_back(c.attempt());
            }
            const auto size = static_cast<ssize_t>(results.size() * sizeof(int));
            _exit(write(results_pipe[1], results.data(), static_cast<std::size_t>(size)) == size ? 0 : 1);
        }
        close(results_pipe[1]);
        std::vector<int> results(cases.size() + 1);
        const auto size = static_cast<ssize_t>(results.size() * sizeof(int));
        const ssize_t got = read(results_pipe[0], results.data(), static_cast<std::size_t>(size));
        close(results_pipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return got == size && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? results : std::vector<int>{};
    }

    std::string directory = make_scratch_directory();
};

TEST_F(Sandbox, KeepsTheInputsAndTheOutputsDirectoryAndTakesTheRest)
{
    if (landlock_version() == 0) {
        GTEST_SKIP() << no_landlock;
    }
    // Servers of this process, for the sandboxed child to try to reach.
    const int tcp_server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in tcp_address{};
    tcp_address.sin_family = AF_INET;
    tcp_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tcp_length = sizeof tcp_address;
    ASSERT_EQ(bind(tcp_server, reinterpret_cast<const sockaddr*>(&tcp_address), sizeof tcp_address), 0);
    ASSERT_EQ(listen(tcp_server, 4), 0);
    ASSERT_EQ(getsockname(tcp_server, reinterpret_cast<sockaddr*>(&tcp_address), &tcp_length), 0);
    const int unix_server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un unix_address{};
    unix_address.sun_family = AF_UNIX;
    const std::string abstract_name = "orvane-sandbox-test-" + std::to_string(getpid());
    abstract_name.copy(unix_address.sun_path + 1, abstract_name.size()); // sun_path[0] is 0: abstract
    const auto unix_length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract_name.size());
    ASSERT_EQ(bind(unix_server, reinterpret_cast<const sockaddr*>(&unix_address), unix_length), 0);
    ASSERT_EQ(listen(unix_server, 4), 0);

    const std::vector<right_case> cases = {
        // Kept, in the order a run uses them.
        {"read the first input", [&] { return read_back(path("in/prog.hex"), good_prog); }, 0},
        {"read the second input through its link into another directory",
         [&] { return read_back(path("in/data-link.hex"), good_data); }, 0},
        {"make a new file in the output's directory and write it", [&] { return make_and_write(path("out/new.tmp")); },
         0},
        {"rename it over an earlier file there",
         [&] { return outcome(rename(path("out/new.tmp").c_str(), path("out/earlier.mif").c_str()) == 0); }, 0},
        {"remove a file there", [&] { return outcome(unlink(path("out/earlier.mif").c_str()) == 0); }, 0},
        {"write into an existing file there", [&] { return open_and_close(path("out/secret.txt"), O_WRONLY); }, 0},
        // Taken.
        {"read a file beside the first input", [&] { return open_and_close(path("in/beside.txt"), O_RDONLY); }, EACCES},
        {"read a file beside the second input", [&] { return open_and_close(path("elsewhere/other.txt"), O_RDONLY); },
         EACCES},
        {"read a file in the output's directory", [&] { return open_and_close(path("out/secret.txt"), O_RDONLY); },
         EACCES},
        {"list the output's directory", [&] { return open_and_close(path("out"), O_RDONLY | O_DIRECTORY); }, EACCES},
        {"make a file in another directory", [&] { return make_and_write(path("in/new.tmp")); }, EACCES},
        {"make a directory in the output's directory", [&] { return outcome(mkdir(path("out/sub").c_str(), 0755) == 0); },
         EACCES},
        {"make a symbolic link in the output's directory",
         [&] { return outcome(symlink("../in/beside.txt", path("out/link").c_str()) == 0); }, EACCES},
        {"move a file from the output's directory into another",
         [&] { return outcome(rename(path("out/secret.txt").c_str(), path("in/moved.txt").c_str()) == 0); }, EACCES},
        {"truncate a file in the output's directory",
         [&] { return open_and_close(path("out/secret.txt"), O_WRONLY | O_TRUNC); }, EACCES, 3},
        {"run a program", [] { return run_a_program(); }, EACCES},
        {"connect to 127.0.0.1 over TCP",
         [&] { return connect_to(AF_INET, reinterpret_cast<const sockaddr*>(&tcp_address), sizeof tcp_address); },
         EACCES, 4},
        {"bind a TCP port", [] { return bind_a_tcp_port(); }, EACCES, 4},
        {"signal another process", [] { return outcome(kill(getppid(), 0) == 0); }, EPERM, 6},
        {"connect to another process's abstract Unix socket",
         [&] { return connect_to(AF_UNIX, reinterpret_cast<const sockaddr*>(&unix_address), unix_length); }, EPERM, 6},
    };
    const std::vector<int> results = outcomes_in_sandbox(cases);
    close(tcp_server);
    close(unix_server);
    ASSERT_EQ(results.size(), cases.size() + 1) << "the sandboxed child did not report";
    const long version = results[0];
    ASSERT_EQ(version, landlock_version()) << "the sandbox was not entered, or not with the kernel's best version";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const right_case& c = cases[i];
        const int expected = version >= c.from_version ? c.refused_with : 0;
        EXPECT_EQ(results[i + 1], expected) << c.what << " (" << strerror(results[i + 1]) << ")";
    }
    EXPECT_EQ(read_file(path("out/secret.txt")), "beside the output\n") << "a refused truncation changed the file";
    EXPECT_EQ(read_file(path("out/earlier.mif")), "") << "the earlier file was not replaced and removed";
    EXPECT_FALSE(file_exists(path("in/new.tmp")));
    EXPECT_FALSE(file_exists(path("out/sub")));
    EXPECT_FALSE(file_exists(path("out/link")));
}

// Makes one system call fail with error from here on, across exec, as a
// kernel without it would.
void fail_system_call(long number, int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        _exit(125);
    }
}

// A kernel without Landlock, or one that refuses a step of entering it, must
// not cost the run anything: it converts, unconfined, and says nothing.
TEST_F(Sandbox, RunsUnconfinedWhereTheKernelRefusesIt)
{
    if (under_launcher()) {
        GTEST_SKIP() << "the program runs under an emulator, which installs no seccomp filter for it";
    }
    const struct {
        const char* what;
        long system_call;
        int error;
    } cases[] = {
        {"a kernel older than 5.13, or built without Landlock", SYS_landlock_create_ruleset, ENOSYS},
        {"Landlock switched off at boot", SYS_landlock_create_ruleset, EOPNOTSUPP},
        {"a rule refused", SYS_landlock_add_rule, EINVAL},
        {"restricting the process refused", SYS_landlock_restrict_self, EPERM},
    };
    memory_image image{};
    image[0] = 0x41;
    image[1] = 0x42;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path("in/prog.mif").c_str());
        run_options options;
        options.directory = path("in");
        options.before_exec = [&c] { fail_system_call(c.system_call, c.error); };
        const program_result result = run_orvane({"prog.hex", "data-link.hex"}, options);
        EXPECT_EQ(result.output, as_written("Converting 'prog.hex'+'data-link.hex' to 'prog.mif'...   Done!\n"));
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(read_file(path("in/prog.mif")) == as_written(expected_mif(image))) << "prog.mif is not the MIF";
    }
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
    const std::string strace = program_on_path("strace");
    if (strace.empty()) {
        GTEST_SKIP() << "strace is not installed: it shows whether a run entered the sandbox";
    }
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

        EXPECT_EQ(result.output, "Converting 'prog.hex'+'" + c.second_input + "' to 'prog.mif'...   Done!\n");
        EXPECT_EQ(result.status, 0);
        memory_image image{};
        image[0] = 0x41;
        image[1] = c.second_gives_data ? 0x42 : 0;
        EXPECT_TRUE(read_file(path(c.written)) == expected_mif(image)) << c.written << " is not the MIF";
        EXPECT_EQ(restrictions(read_file(trace)), "1 call, 1 returned 0");
    }
}

} // namespace
