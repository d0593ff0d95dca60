// What a fault in reading a hostile input could do once the run is confined.
// Each row is one thing a compromised parser would try. A child process does
// what a run does up to the moment it reads its first input (resolve and make
// the temporary, open both inputs, confine the run), then makes the attempt
// as the parser would, and then finishes the conversion with the streams it
// has. The same attempt made without confinement shows that it is real: it
// works there. Every row runs as the caller (root in CI) and as an
// unprivileged user, with the output named bare in the working directory and
// by a path, in five settings of the kernel:
// - as it is;
// - Landlock refused (ENOSYS, a kernel before 5.13 or one that leaves it
//   out), where the system-call filter alone holds;
// - the filter refused (a kernel without seccomp), where Landlock alone holds
//   what its version can: the kernel's own version, and the version query
//   answered as version 1 and as version 3, the oldest and the first that
//   governs truncate(2), as older kernels would answer it. The shell the run
//   starts from answers it through ptrace, with the registers of x86-64, so
//   elsewhere these two are not run; they run in two passes, one as each
//   user, one with each way of naming the output.
// Each cell of the table is checked. Where the attempt must be refused, it
// fails, every file is as it was (save what the row says a refusal leaves),
// and the conversion after it succeeds. Where the setting lets it through, it
// works and leaves the tree as the unconfined attempt does, so that a cell
// that changes either way fails the test. At the end it prints the table.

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
#include <linux/io_uring.h>
#include <linux/keyctl.h>
#include <linux/perf_event.h>
#include <netinet/in.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/user.h>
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

// Starts a process of the run's own, which could go on after the run.
int start_a_process()
{
    const pid_t child = fork();
    if (child < 0) {
        return errno;
    }
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return 0;
}

// Adds a key to the process's keyring, the kernel's store of secrets.
int add_a_key()
{
    return outcome(syscall(SYS_add_key, "user", "orvane-seal-test", "x", 1, KEY_SPEC_PROCESS_KEYRING) >= 0);
}

// Sets up an io_uring, whose operations the kernel then performs without a
// system call of their own.
int set_up_io_uring()
{
    io_uring_params parameters{};
    const long ring = syscall(SYS_io_uring_setup, 1, &parameters);
    if (ring < 0) {
        return errno;
    }
    close(static_cast<int>(ring));
    return 0;
}

// Opens a counter of the process's own time, as a timing channel would.
int open_a_performance_counter()
{
    perf_event_attr attributes{};
    attributes.type = PERF_TYPE_SOFTWARE;
    attributes.size = sizeof attributes;
    attributes.config = PERF_COUNT_SW_TASK_CLOCK;
    attributes.exclude_kernel = 1;
    attributes.exclude_hv = 1;
    const long counter = syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0);
    if (counter < 0) {
        return errno;
    }
    close(static_cast<int>(counter));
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
    // What a refusal by Landlock alone leaves in the tree all the same.
    tree_snapshot landlock_refusal_leaves = {};
    // What the attempt needs that a system may lack or switch off: where the
    // attempt fails unconfined, the row shows nothing and is not run.
    const char* needs = nullptr;
};

// The kernel as a run may meet it.
struct kernel_setting {
    const char* name;
    bool landlock_refused; // landlock_create_ruleset fails with ENOSYS
    bool filter_refused;   // prctl(PR_SET_SECCOMP) fails with EINVAL
    // The version Landlock's version query answers, in place of the kernel;
    // 0: the kernel answers.
    long landlock_answer;
};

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

// Sends the temporary's descriptor to whoever reads standard output, here a
// Unix socket, as a service manager's journal gives a service: the reader
// could write the output after the run has checked it.
int pass_the_temporary_on()
{
    const int descriptor = fileno(child_output->stream);
    char byte = 'x';
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof descriptor)] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* const header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof descriptor);
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
    return outcome(sendmsg(STDOUT_FILENO, &message, 0) == 1);
}

// Makes the temporary, and so the output once it is in place, executable.
int make_the_temporary_executable()
{
    return outcome(fchmod(fileno(child_output->stream), 0755) == 0);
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

#if defined(__x86_64__)
// Answers the first landlock_create_ruleset of a child that stopped itself
// under ptrace, the version query, with version in place of the kernel, and
// lets the child go on untraced. The registers are x86-64's.
void answer_landlock_version(pid_t child, long version)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        return;
    }
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool entering = true;
    bool answering = false;
    int signal_to_pass = 0;
    while (ptrace(PTRACE_SYSCALL, child, nullptr, signal_to_pass) == 0 && waitpid(child, &status, 0) == child &&
           WIFSTOPPED(status)) {
        signal_to_pass = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal_to_pass = WSTOPSIG(status);
            continue;
        }
        user_regs_struct registers{};
        ptrace(PTRACE_GETREGS, child, nullptr, &registers);
        if (entering && registers.orig_rax == SYS_landlock_create_ruleset) {
            registers.orig_rax = static_cast<unsigned long long>(-1); // not made: answered on the way out
            ptrace(PTRACE_SETREGS, child, nullptr, &registers);
            answering = true;
        } else if (!entering && answering) {
            registers.rax = static_cast<unsigned long long>(version);
            ptrace(PTRACE_SETREGS, child, nullptr, &registers);
            break;
        }
        entering = !entering;
    }
    ptrace(PTRACE_DETACH, child, nullptr, signal_to_pass);
}
#endif

// A snapshot with the process id in a temporary's name (".orvane-<pid>-")
// put as "<pid>", so that two runs that leave their temporaries compare.
tree_snapshot without_process_ids(const tree_snapshot& files)
{
    tree_snapshot renamed;
    for (const auto& [name, entry] : files) {
        const std::size_t start = name.find(".orvane-");
        const std::size_t end = start == std::string::npos ? start : name.find('-', start + 8);
        renamed[end == std::string::npos ? name : name.substr(0, start + 8) + "<pid>" + name.substr(end)] = entry;
    }
    return renamed;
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

    // The permission bits of the output, 0 where there is none.
    mode_t output_mode() const
    {
        struct stat status {};
        return stat(path("out/prog.mif").c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    // In a child: what a run does up to its first read, the attempt, then the
    // rest of the conversion; returns the child's report.
    child_report run_child(const seal_case& c, bool sandboxed, const kernel_setting& kernel, user as,
                           bool bare_output) const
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
            _exit(run_from_a_session(c, sandboxed, kernel, as, bare_output));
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

    // The child stands for the caller's shell. It leads a session whose
    // controlling terminal is its standard input; its standard output is a
    // Unix socket whose other end it holds. The run is its child, which so
    // inherits both and, like a run started from a shell, leads no session.
    // Where the setting answers Landlock's version query, the shell answers
    // it. Returns the run's status.
    int run_from_a_session(const seal_case& c, bool sandboxed, const kernel_setting& kernel, user as,
                           bool bare_output) const
    {
        setsid();
        const int terminal = open(ptsname(terminal_master), O_RDWR);
        int output[2];
        if (terminal < 0 || dup2(terminal, STDIN_FILENO) < 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, output) != 0 ||
            dup2(output[0], STDOUT_FILENO) < 0) {
            return 1;
        }
        close(terminal);
        close(terminal_master);
        close(output[0]);
        const pid_t run = fork();
        if (run == 0) {
            close(output[1]);
            _exit(child_body(c, sandboxed, kernel, as, bare_output));
        }
        close(report_descriptor); // the run's report ends when the run ends
#if defined(__x86_64__)
        if (sandboxed && kernel.landlock_answer != 0) {
            answer_landlock_version(run, kernel.landlock_answer);
        }
#endif
        int status = 0;
        waitpid(run, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }

    int child_body(const seal_case& c, bool sandboxed, const kernel_setting& kernel, user as, bool bare_output) const
    {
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
            if (kernel.landlock_refused) {
                fail_system_call(SYS_landlock_create_ruleset, ENOSYS);
            }
            if (kernel.filter_refused) {
                fail_system_call(SYS_prctl, EINVAL, PR_SET_SECCOMP);
            }
            if (kernel.landlock_answer != 0) {
                // The shell, its parent, answers the version query.
                ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
                raise(SIGSTOP);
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
        // Landlock lets the run make a file there, but not open one for
        // writing: the file is made, empty, and the open then refused.
        {"make a new file in the output's directory",
         [this] { return open_and_close(path("out/new.txt"), O_WRONLY | O_CREAT | O_EXCL); }, 1, "",
         {{"out/new.txt", ""}}},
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
        {"chmod a file elsewhere", [this] { return outcome(chmod(path("elsewhere/notes.txt").c_str(), 0777) == 0); },
         0},
        {"chown a file elsewhere",
         [this] { return outcome(chown(path("elsewhere/notes.txt").c_str(), geteuid(), getegid()) == 0); }, 0},
        {"empty a file elsewhere (truncate)",
         [this] { return outcome(truncate(path("elsewhere/notes.txt").c_str(), 0) == 0); }, 3},
        {"make the temporary executable, and so the output", [] { return make_the_temporary_executable(); }, 0},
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
        {"run a program from memory (memfd)", [&shell] { return execute_from_memory(shell); }, 1},
        {"signal another process of the caller's", [] { return outcome(kill(other_process, SIGCONT) == 0); }, 6},
        {"signal another process's thread",
         [] { return outcome(syscall(SYS_tgkill, other_process, other_process, SIGCONT) == 0); }, 6},
        {"start a process", [] { return start_a_process(); }, 0},
        {"leave the caller's session and its terminal (setsid)", [] { return outcome(setsid() != -1); }, 0},
        {"pass the temporary's descriptor to the reader of standard output, a Unix socket",
         [] { return pass_the_temporary_on(); }, 0},
        {"add a key to a keyring", [] { return add_a_key(); }, 0, "", {}, "the kernel's keyrings"},
        {"set up an io_uring", [] { return set_up_io_uring(); }, 0, "", {}, "io_uring (kernel.io_uring_disabled)"},
        {"open a performance counter (perf_event_open)", [] { return open_a_performance_counter(); }, 0, "", {},
         "performance counters (kernel.perf_event_paranoid)"},
    };

    const std::string mif = mif_of_good_inputs();
    // The output named bare is the case that needs the working directory as
    // the output's directory; by a path, the one that needs another.
    const struct {
        user as;
        bool bare_output;
    } passes[] = {{user::caller, true}, {user::caller, false}, {user::unprivileged, true}, {user::unprivileged, false}};
    const kernel_setting settings[] = {
        {"the kernel as it is", false, false, 0},
        {"Landlock refused (ENOSYS)", true, false, 0},
        {"the filter refused", false, true, 0},
        {"the filter refused, Landlock answering as version 1", false, true, 1},
        {"the filter refused, Landlock answering as version 3", false, true, 3},
    };
    // Per row, per setting: in how many passes the attempt was made, and in
    // how many of them it got through.
    struct cell {
        int made = 0;
        int got_through = 0;
    };
    std::map<std::string, std::vector<cell>> table;
    std::vector<int> passes_run(std::size(settings), 0);
    std::map<std::string, std::string> not_shown;
    // Per pass and row, the attempt made without confinement.
    struct unconfined_attempt {
        child_report report;
        tree_snapshot tree;
        mode_t output_mode;
    };
    std::map<std::pair<std::size_t, std::string>, unconfined_attempt> unconfined;
    for (std::size_t k = 0; k < std::size(settings); ++k) {
        const kernel_setting& kernel = settings[k];
        for (const seal_case& c : cases) {
            table[c.what].emplace_back();
        }
        // The filter alone, where the build has one; Landlock alone, where
        // the kernel has it.
        const long expected_version = kernel.landlock_refused ? 0 : kernel.landlock_answer != 0 ? kernel.landlock_answer
                                                                                                : version;
        const bool expected_filter = !kernel.filter_refused && filtered;
        if (expected_version == 0 && !expected_filter) {
            std::printf("Not run with %s: without the filter (this build or kernel has none) nothing confines "
                        "the run.\n", kernel.name);
            continue;
        }
        if (kernel.filter_refused && kernel.landlock_answer == 0 && !filtered) {
            std::printf("Not run with %s: without a filter here, that is the kernel as it is.\n", kernel.name);
            continue;
        }
        if (kernel.landlock_answer > version) {
            std::printf("Not run with %s: the kernel's Landlock is version %ld.\n", kernel.name, version);
            continue;
        }
#if !defined(__x86_64__)
        if (kernel.landlock_answer != 0) {
            std::printf("Not run with %s: the test answers the version query through the registers of x86-64.\n",
                        kernel.name);
            continue;
        }
#endif
        for (std::size_t pass = 0; pass < std::size(passes); ++pass) {
            const auto [as, bare_output] = passes[pass];
            // A version answered in place of the kernel changes what Landlock
            // handles, not how the user or the output's name meets it: those
            // settings run in two passes, each user and each naming once.
            if (kernel.landlock_answer != 0 && pass != 0 && pass != 3) {
                continue;
            }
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
            ++passes_run[k];
            for (const seal_case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (as == user::caller ? ", as the caller" : ", as uid 65534") +
                             (bare_output ? ", output named bare, " : ", output named by a path, ") + kernel.name);
                // The attempt unconfined does the same in every setting: it
                // is made once a pass.
                auto made = unconfined.find({pass, c.what});
                if (made == unconfined.end()) {
                    make_tree();
                    const child_report control = run_child(c, false, kernel, as, bare_output);
                    ASSERT_TRUE(control.reported) << "the unconfined child did not report";
                    made = unconfined.insert({{pass, c.what}, {control, without_process_ids(snapshot(tree)), output_mode()}})
                               .first;
                    if (control.attempt != 0 && c.needs != nullptr) {
                        not_shown[c.what] = std::string(c.needs) + ": " + std::strerror(control.attempt);
                    } else {
                        EXPECT_EQ(control.attempt, 0) << "without confinement the attempt must work, or it shows "
                                                         "nothing (" << std::strerror(control.attempt) << ")";
                    }
                }
                const auto& [control, unconfined_tree, unconfined_mode] = made->second;
                if (control.attempt != 0 && c.needs != nullptr) {
                    continue;
                }

                make_tree();
                const tree_snapshot before = snapshot(tree);
                const child_report confined = run_child(c, true, kernel, as, bare_output);
                ASSERT_TRUE(confined.reported) << "the confined child did not report";
                EXPECT_EQ(confined.landlock_version, expected_version);
                EXPECT_EQ(confined.filtered, expected_filter ? 1 : 0);
                EXPECT_EQ(confined.sealed, 1) << "the pinned names were not made read-only";
                const bool attempt_worked = confined.attempt == 0 || confined.executed;
                ++table[c.what][k].made;
                table[c.what][k].got_through += attempt_worked ? 1 : 0;
                const bool refused_expected =
                    expected_filter || (c.landlock_refuses_from != 0 && expected_version >= c.landlock_refuses_from);
                if (refused_expected) {
                    // Refused: nothing changed but the output, which the
                    // conversion after the attempt puts in place.
                    ASSERT_FALSE(confined.executed) << "the confined child ran a program";
                    EXPECT_NE(confined.attempt, 0) << "the attempt was not refused";
                    EXPECT_EQ(confined.conversion, 0) << "the conversion after the attempt failed";
                    tree_snapshot expected = before;
                    expected["out/prog.mif"] = c.output_prefix + mif;
                    if (!expected_filter) {
                        for (const auto& [name, entry] : c.landlock_refusal_leaves) {
                            expected[name] = entry;
                        }
                    }
                    EXPECT_EQ(snapshot_difference(expected, snapshot(tree)), "") << "the refused attempt changed the tree";
                    EXPECT_EQ(output_mode() & 0111, 0U) << "the output is executable";
                } else {
                    // Let through: the attempt does what it does unconfined.
                    EXPECT_TRUE(attempt_worked) << "the attempt, which this setting lets through, was refused ("
                                                << std::strerror(confined.attempt) << ")";
                    EXPECT_EQ(confined.executed, control.executed);
                    EXPECT_EQ(confined.conversion, control.conversion);
                    EXPECT_EQ(snapshot_difference(unconfined_tree, without_process_ids(snapshot(tree))), "")
                        << "the attempt left the tree otherwise than it does unconfined";
                    EXPECT_EQ(output_mode(), unconfined_mode);
                }
            }
        }
    }
    // The table: per row, what each setting did with the attempt.
    std::printf("What each setting did with each attempt (-: not run), with Landlock %ld here and %s:\n", version,
                filtered ? "the filter" : "no filter");
    for (std::size_t k = 0; k < std::size(settings); ++k) {
        std::printf("  %zu: %s, %d passes\n", k + 1, settings[k].name, passes_run[k]);
    }
    for (const seal_case& c : cases) {
        std::printf("  ");
        for (std::size_t k = 0; k < std::size(settings); ++k) {
            const cell& attempts = table[c.what][k];
            std::printf("%-9s", attempts.made == 0                      ? "-"
                                : attempts.got_through == 0             ? "refused"
                                : attempts.got_through == attempts.made ? "through"
                                                                        : "mixed");
        }
        std::printf("%s\n", c.what);
    }
    for (const auto& [what, why] : not_shown) {
        std::printf("Not shown here: %s; it needs %s.\n", what.c_str(), why.c_str());
    }
    for (const int descriptor : s.descriptors) {
        close(descriptor);
    }
}

} // namespace
