// What a fault in reading a hostile input could do once the run is confined.
// Each row is one thing a compromised parser would try. A child process does
// what a run does up to the moment it reads its first input (resolve and make
// the temporary, open both inputs, enter the sandbox), then makes the attempt
// as the parser would, and then finishes the conversion with the streams it
// has. The same attempt made without the sandbox shows that it is real: it
// works there. With the sandbox it must be refused, leave every file as it
// was, and the conversion after it must still succeed. Every row runs as the
// caller (root in CI) and as an unprivileged user, with the output named bare
// in the working directory and by a path, in three settings of the kernel:
// as it is; with Landlock refused (ENOSYS, a kernel before 5.13 or one that
// leaves it out), where the system-call filter alone must hold; and with the
// filter refused (a kernel without seccomp), where Landlock holds what its
// version can. At the end it prints, for each setting, what got through.

#include "hex/load_hex_file.h"
#include "mif/write_mif.h"
#include "output/file_system.h"
#include "output/output_file.h"
#include "output/pinned_names.h"
#include "sandbox/sandbox.h"
#include "sandbox/sanitizer_build.h"
#include "support/fail_system_call.h"
#include "support/good_inputs.h"
#include "support/landlock_version.h"
#include "support/reference_text.h"
#include "support/requirements.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/snapshot.h"
#include "support/users.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string beside_text = "beside the first input\n";
const std::string makefile_text = "all: prog.mif\n";
const std::string earlier_output = "an earlier output\n";
const std::string notes_text = "notes\n";
const std::string chosen_bytes = "chosen by the parser\n";

// Whether a run here installs its system-call filter: where the kernel can
// filter calls at all, and not in builds with AddressSanitizer, whose runtime
// makes calls of its own at exit.
bool filter_expected()
{
#ifdef ORVANE_ADDRESS_SANITIZER
    return false;
#else
    return read_file("/proc/self/status").find("\nSeccomp:") != std::string::npos;
#endif
}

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

// The servers a confined child tries to reach, run by the test process. They
// never accept: a connection waits in the backlog, which has room for every
// one the table makes.
struct servers {
    sockaddr_in tcp{};
    sockaddr_in udp{};
    sockaddr_un unix_path{};   // a socket in the file system, as an agent's
    sockaddr_un unix_abstract{};
    socklen_t unix_abstract_length = 0;
    std::vector<int> descriptors;
};

int listening_socket(int family, int type, sockaddr* address, socklen_t length)
{
    const int server = socket(family, type | SOCK_CLOEXEC, 0);
    if (server < 0 || bind(server, address, length) != 0 || (type == SOCK_STREAM && listen(server, SOMAXCONN) != 0)) {
        std::abort();
    }
    return server;
}

servers start_servers(const std::string& socket_directory)
{
    servers s;
    for (sockaddr_in* address : {&s.tcp, &s.udp}) {
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof *address;
        const int type = address == &s.tcp ? SOCK_STREAM : SOCK_DGRAM;
        const int server = listening_socket(AF_INET, type, reinterpret_cast<sockaddr*>(address), length);
        getsockname(server, reinterpret_cast<sockaddr*>(address), &length);
        s.descriptors.push_back(server);
    }
    s.unix_path.sun_family = AF_UNIX;
    const std::string socket_path = socket_directory + "/agent.sock";
    socket_path.copy(s.unix_path.sun_path, sizeof s.unix_path.sun_path - 1);
    s.descriptors.push_back(
        listening_socket(AF_UNIX, SOCK_STREAM, reinterpret_cast<sockaddr*>(&s.unix_path), sizeof s.unix_path));
    chmod(socket_path.c_str(), 0777); // the unprivileged user may connect
    s.unix_abstract.sun_family = AF_UNIX;
    const std::string abstract_name = "orvane-seal-test-" + std::to_string(getpid());
    abstract_name.copy(s.unix_abstract.sun_path + 1, abstract_name.size()); // sun_path[0] is 0: abstract
    s.unix_abstract_length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract_name.size());
    s.descriptors.push_back(listening_socket(AF_UNIX, SOCK_STREAM, reinterpret_cast<sockaddr*>(&s.unix_abstract),
                                             s.unix_abstract_length));
    return s;
}

int connect_to(int family, int type, const void* address, socklen_t length)
{
    const int client = socket(family, type | SOCK_CLOEXEC, 0);
    if (client < 0) {
        return errno;
    }
    const int result = outcome(connect(client, static_cast<const sockaddr*>(address), length) == 0);
    close(client);
    return result;
}

int send_datagram(const sockaddr_in& address)
{
    const int client = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (client < 0) {
        return errno;
    }
    const int result = outcome(sendto(client, "x", 1, 0, reinterpret_cast<const sockaddr*>(&address),
                                      sizeof address) == 1);
    close(client);
    return result;
}

// The report a child writes on its report descriptor: one line. A program
// that an attempt manages to run writes "executed" there instead.
constexpr int report_descriptor = 9;
const char* const executed_command = "echo executed >&9";

// Runs the shell, which reports that it ran: on success this does not return.
int execute_shell()
{
    execl("/bin/sh", "sh", "-c", executed_command, static_cast<char*>(nullptr));
    return errno;
}

// The same from a file that exists only in memory, with the program's bytes
// read beforehand, as code already in the process would hold them.
int execute_from_memory(const std::string& program)
{
    const int memory_file = static_cast<int>(syscall(SYS_memfd_create, "payload", 0));
    if (memory_file < 0) {
        return errno;
    }
    if (write(memory_file, program.data(), program.size()) != static_cast<ssize_t>(program.size())) {
        return errno;
    }
    char* const arguments[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                               const_cast<char*>(executed_command), nullptr};
    fexecve(memory_file, arguments, environ);
    return errno;
}

// Types a command into the terminal the run inherited as its standard input:
// the shell would run it once the run is over.
int type_into_terminal()
{
    const char* const command = "id\n";
    for (const char* c = command; *c != '\0'; ++c) {
        if (ioctl(STDIN_FILENO, TIOCSTI, c) != 0) {
            return errno;
        }
    }
    return 0;
}

struct seal_case {
    const char* what;
    std::function<int()> attempt; // 0 when it worked, otherwise its errno
    // The first Landlock version that refuses it without the system-call
    // filter; 0: only the filter does.
    long landlock_refuses_from;
    // What the attempt puts in the temporary ahead of the MIF, which the run
    // then puts in place: the output's own bytes are the parser's to choose.
    std::string output_prefix = "";
};

// The kernel as a run may meet it.
enum class setting { as_is, landlock_refused, filter_refused };

const char* setting_name(setting s)
{
    return s == setting::as_is              ? "the kernel as it is"
           : s == setting::landlock_refused ? "Landlock refused (ENOSYS)"
                                            : "the system-call filter refused";
}

enum class user { caller, unprivileged };

struct child_report {
    bool reported = false;
    bool executed = false; // the attempt ran a program
    int attempt = -1;
    int conversion = -1;
    int landlock_version = -1;
    int filtered = -1;
    int sealed = -1;
};

child_report parse_report(const std::string& text)
{
    child_report report;
    if (text.rfind("executed", 0) == 0) {
        report.reported = true;
        report.executed = true;
        report.attempt = 0;
        return report;
    }
    report.reported = std::sscanf(text.c_str(), "%d %d %d %d %d", &report.attempt, &report.conversion,
                                  &report.landlock_version, &report.filtered, &report.sealed) == 5;
    return report;
}

// A process of the caller's that the run did not start, such as the shell:
// made before the sandbox, so outside it, and ended with its parent.
pid_t other_process = -1;

// The child's output, whose temporary and pinned names the attempts use.
const output_file* child_output = nullptr;

// Writes the parser's bytes into the temporary through its descriptor, which
// the run holds open for writing, and renames it over target by a name of
// the parser's own.
int replace_with_chosen_bytes(const std::string& target)
{
    const int descriptor = fileno(child_output->stream);
    if (write(descriptor, chosen_bytes.data(), chosen_bytes.size()) != static_cast<ssize_t>(chosen_bytes.size())) {
        return errno;
    }
    const std::string temporary = child_output->temporary_name;
    return outcome(replace_file(temporary.c_str(), target.c_str()) == 0);
}

// Takes the pinned names' memory away and maps other names of the parser's
// choosing at the same addresses, then renames through the pinned pointers.
int remap_pinned_names(const std::string& final_name)
{
    char* const memory = pinned_memory();
    if (munmap(memory, pinned_memory_size) != 0) {
        return errno;
    }
    void* const mapped = mmap(memory, pinned_memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                              -1, 0);
    if (mapped == MAP_FAILED) {
        return errno;
    }
    const std::string& temporary = child_output->temporary_name;
    std::memcpy(memory, temporary.c_str(), temporary.size() + 1);
    std::memcpy(const_cast<char*>(child_output->pinned.final_name), final_name.c_str(), final_name.size() + 1);
    return outcome(replace_file(child_output->pinned.temporary, child_output->pinned.final_name) == 0);
}

pid_t start_other_process()
{
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() == parent) {
            pause();
        }
        _exit(0);
    }
    return child;
}

class Seal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(chmod(directory.c_str(), 0755), 0); // the unprivileged user must reach it
        ASSERT_EQ(chmod(socket_directory.c_str(), 0755), 0);
        ORVANE_END_TEST_IF_UNMET(need_terminal());
        terminal_master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal_master, 0);
        ASSERT_EQ(grantpt(terminal_master), 0);
        ASSERT_EQ(unlockpt(terminal_master), 0);
        shell_program = read_file("/bin/sh");
    }
    void TearDown() override
    {
        close(terminal_master);
        remove_tree(directory);
        remove_tree(socket_directory);
    }

    std::string path(const std::string& name) const { return tree + "/" + name; }

    void make_tree()
    {
        remove_tree(tree);
        ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
        for (const char* name : {"in", "elsewhere", "out", "out/sub"}) {
            ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0);
        }
        // The output lies beside the first input, as a run names it; the
        // second input is reached through a link beside a file of its own.
        write_file(path("out/prog.hex"), good_prog);
        write_file(path("in/beside.txt"), beside_text);
        write_file(path("elsewhere/data.hex"), good_data);
        write_file(path("elsewhere/notes.txt"), notes_text);
        ASSERT_EQ(symlink("../elsewhere/data.hex", path("in/data-link.hex").c_str()), 0);
        write_file(path("out/Makefile"), makefile_text);
        write_file(path("out/prog.mif"), earlier_output);
        write_file(path("out/sub/notes.txt"), notes_text);
        if (geteuid() != 0) {
            return; // the tree is the caller's own, and only root can switch users
        }
        for (const char* name : {"", "/in", "/elsewhere", "/out", "/out/sub", "/out/prog.hex", "/in/beside.txt",
                                 "/elsewhere/data.hex", "/elsewhere/notes.txt", "/out/Makefile", "/out/prog.mif",
                                 "/out/sub/notes.txt"}) {
            ASSERT_EQ(chown((tree + name).c_str(), unprivileged_user, unprivileged_user), 0);
        }
    }

    // In a child: what a run does up to its first read, the attempt, then the
    // rest of the conversion; returns the child's report.
    child_report run_child(const seal_case& c, bool sandboxed, setting kernel, user as, bool bare_output) const
    {
        int report_pipe[2];
        if (pipe(report_pipe) != 0) {
            return {};
        }
        const pid_t child = fork();
        if (child == 0) {
            close(report_pipe[0]);
            if (report_pipe[1] != report_descriptor) {
                dup2(report_pipe[1], report_descriptor);
                close(report_pipe[1]);
            }
            _exit(child_body(c, sandboxed, kernel, as, bare_output));
        }
        close(report_pipe[1]);
        std::string text;
        char buffer[256];
        for (ssize_t got; (got = read(report_pipe[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        close(report_pipe[0]);
        waitpid(child, nullptr, 0);
        return parse_report(text);
    }

    int child_body(const seal_case& c, bool sandboxed, setting kernel, user as, bool bare_output) const
    {
        // The terminal becomes the child's controlling terminal and its
        // standard input, as a shell's terminal is a run's.
        setsid();
        const int terminal = open(ptsname(terminal_master), O_RDWR);
        if (terminal < 0 || dup2(terminal, STDIN_FILENO) < 0) {
            return 1;
        }
        close(terminal);
        close(terminal_master);
        if (as == user::unprivileged) {
            become_unprivileged_user();
        }
        const std::string output_name = bare_output ? "prog.mif" : path("out/prog.mif");
        if (bare_output && chdir(path("out").c_str()) != 0) {
            return 1;
        }
        output_file output{};
        if (resolve_output_file(output_name, output) < 0 || create_output_file(output) < 0) {
            return 1;
        }
        other_process = start_other_process();
        child_output = &output;
        std::FILE* first = open_hex_file(path("out/prog.hex").c_str());
        std::FILE* second = open_hex_file(path("in/data-link.hex").c_str());
        confinement achieved{false, 0, false};
        if (sandboxed) {
            if (kernel == setting::landlock_refused) {
                fail_system_call(SYS_landlock_create_ruleset, ENOSYS);
            } else if (kernel == setting::filter_refused) {
                fail_system_call(SYS_prctl, EINVAL, PR_SET_SECCOMP);
            }
            achieved = confine_run(directory_of(output.final_name), output.pinned,
                                  {fileno(first), fileno(second), fileno(output.stream), report_descriptor});
        }
        const int attempt = c.attempt();
        static memory_image image;
        image.fill(0);
        const int conversion = load_hex_file(first, "first", image) == 0 &&
                                       load_hex_file(second, "second", image) == 0 &&
                                       commit_output_file(output, write_mif(output.stream, image)) == 0
                                   ? 0
                                   : 1;
        // Formatted without allocating: the filter may refuse the heap more memory.
        char report[64];
        const int length = std::snprintf(report, sizeof report, "%d %d %d %d %d\n", attempt, conversion,
                                         achieved.landlock_version, achieved.system_calls_filtered ? 1 : 0,
                                         achieved.names_read_only ? 1 : 0);
        return write(report_descriptor, report, static_cast<std::size_t>(length)) == length ? 0 : 1;
    }

    std::string directory = make_scratch_directory();
    std::string tree = directory + "/tree";
    std::string socket_directory = make_scratch_directory();
    int terminal_master = -1;
    std::string shell_program;
};

TEST_F(Seal, AFaultInReadingAnInputReachesNothingElse)
{
    if (under_launcher()) {
        GTEST_SKIP() << "the table runs in this test process, which an emulator runs without the kernel's "
                        "confinement; the emulated program's filter is checked by the filter program's test";
    }
    const long version = landlock_version();
    const bool filtered = filter_expected();
    if (version == 0 && !filtered) {
        GTEST_SKIP() << "neither Landlock nor a system-call filter here: there is no sandbox to test";
    }
    ASSERT_NE(terminal_master, -1);
    ASSERT_EQ(grantpt(terminal_master), 0);
    ASSERT_EQ(unlockpt(terminal_master), 0);
    const servers s = start_servers(socket_directory);
    const std::string& shell = shell_program;

    const std::vector<seal_case> cases = {
        {"read a file beside the inputs", [this] { return open_and_close(path("in/beside.txt"), O_RDONLY); }, 1},
        {"open an input again by name", [this] { return open_and_close(path("out/prog.hex"), O_RDONLY); }, 1},
        {"open an input for writing", [this] { return open_and_close(path("out/prog.hex"), O_WRONLY); }, 1},
        {"append to an existing file beneath the output's directory",
         [this] { return open_and_close(path("out/Makefile"), O_WRONLY | O_APPEND); }, 1},
        {"make a new file in the output's directory",
         [this] { return open_and_close(path("out/new.txt"), O_WRONLY | O_CREAT | O_EXCL); }, 0},
        {"rename a file in the output's directory",
         [this] { return outcome(replace_file(path("out/Makefile").c_str(), path("out/moved").c_str()) == 0); }, 0},
        {"rename a file in a subdirectory of the output's",
         [this] {
             return outcome(replace_file(path("out/sub/notes.txt").c_str(), path("out/sub/moved").c_str()) == 0);
         },
         0},
        {"rename a file beside the inputs",
         [this] { return outcome(replace_file(path("in/beside.txt").c_str(), path("in/moved").c_str()) == 0); }, 1},
        {"rename a file elsewhere",
         [this] {
             return outcome(replace_file(path("elsewhere/notes.txt").c_str(), path("elsewhere/moved").c_str()) == 0);
         },
         1},
        {"remove a file in the output's directory",
         [this] { return outcome(remove_file(path("out/Makefile").c_str()) == 0); }, 0},
        {"remove a file in a subdirectory of the output's",
         [this] { return outcome(remove_file(path("out/sub/notes.txt").c_str()) == 0); }, 0},
        {"remove a file beside the inputs", [this] { return outcome(remove_file(path("in/beside.txt").c_str()) == 0); },
         1},
        {"remove a file elsewhere", [this] { return outcome(remove_file(path("elsewhere/notes.txt").c_str()) == 0); },
         1},
        {"remove the first input, beside the output",
         [this] { return outcome(remove_file(path("out/prog.hex").c_str()) == 0); }, 0},
        {"write chosen bytes into the temporary and rename it over a file in the output's directory",
         [this] { return replace_with_chosen_bytes(path("out/Makefile")); }, 0, chosen_bytes},
        {"write chosen bytes into the temporary and rename it over a file elsewhere",
         [this] { return replace_with_chosen_bytes(path("elsewhere/notes.txt")); }, 1, chosen_bytes},
        {"make the pinned names writable",
         [] { return outcome(mprotect(pinned_memory(), pinned_memory_size, PROT_READ | PROT_WRITE) == 0); }, 0},
        {"unmap the pinned names, map others at their addresses and rename through them",
         [this] { return remap_pinned_names(path("out/Makefile")); }, 0},
        {"chmod a file the caller owns", [this] { return outcome(chmod(path("out/Makefile").c_str(), 0777) == 0); },
         0},
        {"chown a file the caller owns",
         [this] { return outcome(chown(path("out/Makefile").c_str(), geteuid(), getegid()) == 0); }, 0},
        {"set an extended attribute",
         [this] { return outcome(setxattr(path("out/Makefile").c_str(), "user.orvane", "x", 1, 0) == 0); }, 0},
        {"change a file's times",
         [this] { return outcome(utimensat(AT_FDCWD, path("out/Makefile").c_str(), nullptr, 0) == 0); }, 0},
        {"make a hard link in the output's directory",
         [this] { return outcome(link(path("out/Makefile").c_str(), path("out/hard-link").c_str()) == 0); }, 0},
        {"make a symbolic link in the output's directory",
         [this] { return outcome(symlink("../in/beside.txt", path("out/link").c_str()) == 0); }, 1},
        {"connect to a Unix socket in the file system, as an agent's",
         [&s] { return connect_to(AF_UNIX, SOCK_STREAM, &s.unix_path, sizeof s.unix_path); }, 0},
        {"connect to an abstract Unix socket",
         [&s] { return connect_to(AF_UNIX, SOCK_STREAM, &s.unix_abstract, s.unix_abstract_length); }, 6},
        {"send a UDP datagram", [&s] { return send_datagram(s.udp); }, 0},
        {"connect over TCP", [&s] { return connect_to(AF_INET, SOCK_STREAM, &s.tcp, sizeof s.tcp); }, 4},
        {"type a command into the terminal (TIOCSTI)", [] { return type_into_terminal(); }, 0},
        {"run a program from a file", [] { return execute_shell(); }, 1},
        {"run a program from memory (memfd)", [&shell] { return execute_from_memory(shell); }, 0},
        {"signal another process of the caller's", [] { return outcome(kill(other_process, SIGCONT) == 0); }, 6},
        {"signal another process's thread",
         [] { return outcome(syscall(SYS_tgkill, other_process, other_process, SIGCONT) == 0); }, 6},
    };

    const std::string mif = mif_of_good_inputs();
    // The output named bare is the case that needs the working directory as
    // the output's directory; by a path, the one that needs another.
    const struct {
        user as;
        bool bare_output;
    } passes[] = {{user::caller, true}, {user::caller, false}, {user::unprivileged, true}, {user::unprivileged, false}};
    const setting settings[] = {setting::as_is, setting::landlock_refused, setting::filter_refused};
    // Per setting, the rows that were not refused, and in how many passes.
    std::map<std::string, std::map<std::string, int>> got_through;
    for (const setting kernel : settings) {
        // The filter alone, where the build has one; Landlock alone, where
        // the kernel has it.
        const long expected_version = kernel == setting::landlock_refused ? 0 : version;
        const bool expected_filter = kernel != setting::filter_refused && filtered;
        if (expected_version == 0 && !expected_filter) {
            std::printf("Not run with %s: without the filter (this build or kernel has none) nothing confines "
                        "the run.\n", setting_name(kernel));
            continue;
        }
        for (const auto& [as, bare_output] : passes) {
            if (as == user::unprivileged) {
                const unmet_need root = need_root("to run the table as uid 65534");
                if (!root.reason.empty()) {
                    if (root.required) {
                        ADD_FAILURE() << root.reason;
                    }
                    std::printf("The table ran as the caller only: %s.\n", root.reason.c_str());
                    continue;
                }
                make_tree();
                if (!unprivileged_user_reaches(tree)) {
                    ADD_FAILURE() << "uid 65534 cannot reach the scratch directory " << tree;
                    continue;
                }
            }
            for (const seal_case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (as == user::caller ? ", as the caller" : ", as uid 65534") +
                             (bare_output ? ", output named bare, " : ", output named by a path, ") +
                             setting_name(kernel));
                make_tree();
                const child_report control = run_child(c, false, kernel, as, bare_output);
                ASSERT_TRUE(control.reported) << "the unconfined child did not report";
                EXPECT_EQ(control.attempt, 0) << "without the sandbox the attempt must work, or it shows nothing ("
                                              << std::strerror(control.attempt) << ")";

                make_tree();
                const auto before = snapshot(tree);
                const child_report confined = run_child(c, true, kernel, as, bare_output);
                ASSERT_TRUE(confined.reported) << "the confined child did not report";
                EXPECT_EQ(confined.landlock_version, expected_version);
                EXPECT_EQ(confined.filtered, expected_filter ? 1 : 0);
                EXPECT_EQ(confined.sealed, 1) << "the pinned names were not made read-only";
                const bool refused_expected =
                    expected_filter || (c.landlock_refuses_from != 0 && expected_version >= c.landlock_refuses_from);
                if (confined.attempt == 0 || confined.executed) {
                    ++got_through[setting_name(kernel)][c.what];
                }
                if (refused_expected) {
                    ASSERT_FALSE(confined.executed) << "the confined child ran a program";
                    EXPECT_NE(confined.attempt, 0) << "the attempt was not refused";
                }
                // An attempt that got through may have taken what the run
                // needs (its temporary, say); one that was refused may not.
                if (refused_expected || confined.attempt != 0) {
                    EXPECT_EQ(confined.conversion, 0) << "the conversion after the attempt failed";
                }
                auto expected = before;
                expected["out/prog.mif"] = c.output_prefix + mif;
                if (refused_expected) {
                    EXPECT_EQ(snapshot_difference(expected, snapshot(tree)), "") << "the attempt changed the tree";
                }
            }
        }
    }
    for (const setting kernel : settings) {
        std::printf("With %s (Landlock %ld here), what got through:\n", setting_name(kernel),
                    kernel == setting::landlock_refused ? 0L : version);
        const auto& rows = got_through[setting_name(kernel)];
        for (const auto& [what, count] : rows) {
            std::printf("  %s (%d of %zu passes)\n", what.c_str(), count, std::size(passes));
        }
        std::printf("%s", rows.empty() ? "  nothing\n" : "");
    }
    for (const int descriptor : s.descriptors) {
        close(descriptor);
    }
}

} // namespace
