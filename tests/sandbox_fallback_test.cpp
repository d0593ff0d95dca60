// The edges of the sandbox, through the real binary: a kernel that lacks or
// refuses a step of it costs the run nothing, as root and as an unprivileged
// user; an unprivileged run is confined all the same, which it can be only
// when no_new_privs comes before the restrictions; a kernel with an older
// Landlock gets the rights that version knows; and descriptors the caller
// left open are closed before the run confines itself.

#include "sandbox/sanitizer_build.h"
#include "support/converted.h"
#include "support/fail_system_call.h"
#include "support/good_inputs.h"
#include "support/landlock_version.h"
#include "support/reference_text.h"
#include "support/requirements.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/users.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const emulated = "the program runs under an emulator, which would be traced or filtered in its place";

// The text after " = " on the first line of an strace log that starts with
// call ("0", "-1 EPERM (Operation not permitted)"), or "not made".
std::string result_of(const std::string& log, const std::string& call)
{
    for (std::size_t start = 0; start < log.size();) {
        const std::size_t end = std::min(log.find('\n', start), log.size());
        const std::string line = log.substr(start, end - start);
        const std::size_t equals = line.rfind(" = ");
        if (line.compare(0, call.size(), call) == 0 && equals != std::string::npos) {
            return line.substr(equals + 3);
        }
        start = end + 1;
    }
    return "not made";
}

// A tree that root and the unprivileged user can both work in: in/ holds the
// first input and gets the output, elsewhere/ the second input, trace/ the
// logs of strace (which runs as the caller).
class SandboxFallback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(chmod(tree.c_str(), 0755), 0);
        for (const char* name : {"in", "elsewhere", "trace"}) {
            ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0);
        }
        write_file(path("in/prog.hex"), good_prog);
        write_file(path("elsewhere/data.hex"), good_data);
        // Only root can give files away; the tests that run as the
        // unprivileged user skip where the caller is not root.
        if (geteuid() == 0) {
            for (const char* name : {"in", "elsewhere", "trace", "in/prog.hex", "elsewhere/data.hex"}) {
                ASSERT_EQ(chown(path(name).c_str(), unprivileged_user, unprivileged_user), 0);
            }
        }
    }

    void TearDown() override
    {
        if (!binary_directory.empty()) {
            setenv("ORVANE_TEST_BINARY", configured_binary.c_str(), 1);
            remove_tree(binary_directory);
        }
        remove_tree(tree);
    }

    std::string path(const std::string& name) const { return tree + "/" + name; }

    // Makes the runs from here on those of the unprivileged user. The build
    // may sit where that user cannot go (under /root, say): the user runs a
    // copy of the binary from a directory anyone may enter. Returns what keeps
    // that user from running it, if anything.
    unmet_need run_as_unprivileged_user()
    {
        binary_directory = make_scratch_directory();
        const std::string binary = binary_directory + "/orvane";
        write_file(binary, read_file(orvane_binary()));
        chmod(binary_directory.c_str(), 0755);
        chmod(binary.c_str(), 0755);
        const char* configured = std::getenv("ORVANE_TEST_BINARY");
        configured_binary = configured != nullptr ? configured : "";
        setenv("ORVANE_TEST_BINARY", binary.c_str(), 1);
        caller = unprivileged_user;
        return need_unprivileged_user(path("in"));
    }

    // The options of a run from in/ as the caller, with what before_exec
    // adds after the caller is set.
    run_options options_for_caller(const std::function<void()>& before_exec = nullptr) const
    {
        run_options options;
        options.directory = path("in");
        options.before_exec = [unprivileged = caller != geteuid(), before_exec] {
            if (unprivileged) {
                become_unprivileged_user();
            }
            if (before_exec) {
                before_exec();
            }
        };
        return options;
    }

    std::string caller_name() const { return "uid " + std::to_string(caller); }

    void run_refusal_table();
    void check_confinement();

    std::string tree = make_scratch_directory();
    uid_t caller = geteuid(); // who the runs are
    std::string binary_directory;
    std::string configured_binary;
};

// A kernel without Landlock or seccomp, or one that refuses a step of
// entering the sandbox, must not cost the run anything: it converts, less
// confined or not at all, and says nothing more than it always does.
void SandboxFallback::run_refusal_table()
{
    const struct {
        const char* what;
        long system_call;
        int error;
        long first_argument = any_argument;
    } cases[] = {
        {"a kernel older than 5.13, or built without Landlock", SYS_landlock_create_ruleset, ENOSYS},
        {"Landlock switched off at boot", SYS_landlock_create_ruleset, EOPNOTSUPP},
        {"a rule refused", SYS_landlock_add_rule, EINVAL},
        {"restricting the process refused", SYS_landlock_restrict_self, EPERM},
        {"a kernel without seccomp", SYS_prctl, EINVAL, PR_SET_SECCOMP},
        {"no_new_privs refused", SYS_prctl, EPERM, PR_SET_NO_NEW_PRIVS},
        {"a kernel older than 5.9, without close_range", SYS_close_range, ENOSYS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", run as " + caller_name());
        std::remove(path("in/prog.mif").c_str());
        const run_options options =
            options_for_caller([&c] { fail_system_call(c.system_call, c.error, c.first_argument); });
        const program_result result = run_orvane({"prog.hex", "../elsewhere/data.hex"}, options);
        EXPECT_TRUE(converted(result, "prog.hex", "../elsewhere/data.hex", path("in/prog.mif"), mif_of_good_inputs()));
    }
}

TEST_F(SandboxFallback, RunsUnconfinedWhereTheKernelRefusesIt)
{
    if (under_launcher()) {
        GTEST_SKIP() << "the program runs under an emulator, which installs no seccomp filter for it";
    }
    run_refusal_table();
}

TEST_F(SandboxFallback, RunsUnconfinedWhereTheKernelRefusesItAsAnUnprivilegedUser)
{
    if (under_launcher()) {
        GTEST_SKIP() << "the program runs under an emulator, which installs no seccomp filter for it";
    }
    ORVANE_END_TEST_IF_UNMET(run_as_unprivileged_user());
    run_refusal_table();
}

// A process that is not root may restrict itself, with Landlock or a
// system-call filter, only once it has set no_new_privs; as root either works
// in any order, so only an unprivileged run shows that the order is right.
// strace runs as the caller and traces the run it starts.
void SandboxFallback::check_confinement()
{
    SCOPED_TRACE("run as " + caller_name());
    run_options options = options_for_caller();
    const std::string trace = path("trace/confinement-" + std::to_string(caller)); // each caller's own
    options.wrapper = {program_on_path("strace"), "-qq", "-o", trace, "-e", "trace=prctl,landlock_restrict_self"};
    const program_result result = run_orvane({"prog.hex", "../elsewhere/data.hex"}, options);
    EXPECT_TRUE(converted(result, "prog.hex", "../elsewhere/data.hex", path("in/prog.mif"), mif_of_good_inputs()));

    const std::string log = read_file(trace);
    EXPECT_EQ(result_of(log, "prctl(PR_SET_NO_NEW_PRIVS,"), "0") << log;
    EXPECT_EQ(result_of(log, "landlock_restrict_self("), "0") << log;
#ifdef ORVANE_ADDRESS_SANITIZER
    EXPECT_EQ(result_of(log, "prctl(PR_SET_SECCOMP,"), "not made") << "a sanitizer build installs no filter";
#else
    EXPECT_EQ(result_of(log, "prctl(PR_SET_SECCOMP,"), "0") << log;
#endif
}

TEST_F(SandboxFallback, RunsAreConfinedAsRootAndAsAnUnprivilegedUser)
{
    if (under_launcher()) {
        GTEST_SKIP() << emulated;
    }
    ORVANE_END_TEST_IF_UNMET(need_strace("it shows whether a run confined itself"));
    if (landlock_version() == 0) {
        GTEST_SKIP() << no_landlock;
    }
    check_confinement();
    ORVANE_END_TEST_IF_UNMET(run_as_unprivileged_user());
    std::remove(path("in/prog.mif").c_str());
    check_confinement();
}

// Where no_new_privs is refused the run neither restricts nor filters
// itself: it must not come to hold a half of the sandbox that the other
// half's absence makes unsound, and as root it could. The test's own
// refusal sets no_new_privs first, so either step would work if tried.
TEST_F(SandboxFallback, WithoutNoNewPrivsARunNeitherRestrictsNorFiltersItself)
{
    if (under_launcher()) {
        GTEST_SKIP() << emulated;
    }
    ORVANE_END_TEST_IF_UNMET(need_strace("it shows what a run tried"));
    run_options options = options_for_caller([] { fail_system_call(SYS_prctl, EPERM, PR_SET_NO_NEW_PRIVS); });
    const std::string trace = path("trace/no-new-privs");
    options.wrapper = {program_on_path("strace"), "-qq", "-o", trace, "-e",
                       "trace=prctl,landlock_create_ruleset,landlock_restrict_self,mprotect"};
    const program_result result = run_orvane({"prog.hex", "../elsewhere/data.hex"}, options);
    EXPECT_TRUE(converted(result, "prog.hex", "../elsewhere/data.hex", path("in/prog.mif"), mif_of_good_inputs()));

    const std::string log = read_file(trace);
    EXPECT_EQ(result_of(log, "prctl(PR_SET_NO_NEW_PRIVS,"), "-1 EPERM (Operation not permitted)") << log;
    EXPECT_EQ(result_of(log, "landlock_create_ruleset("), "not made") << log;
    EXPECT_EQ(result_of(log, "landlock_restrict_self("), "not made") << log;
    EXPECT_EQ(result_of(log, "prctl(PR_SET_SECCOMP,"), "not made") << log;
}

#if defined(__x86_64__)

// What a run asked Landlock for, seen through ptrace.
struct ruleset_request {
    bool made = false; // the run asked for a ruleset
    std::uint64_t file_rights = 0;
    std::uint64_t network_rights = 0;
    std::uint64_t scopes = 0;
    std::string restricted = "not tried"; // what landlock_restrict_self returned
};

// Reads the kernel's struct landlock_ruleset_attr (file rights, network
// rights, scopes: 8 bytes each) as the run passed it, size bytes of it; the
// fields a shorter struct leaves out ask for nothing.
void read_ruleset(pid_t pid, const user_regs_struct& registers, ruleset_request& request)
{
    std::uint64_t* const fields[] = {&request.file_rights, &request.network_rights, &request.scopes};
    const std::size_t size = registers.rsi;
    for (std::size_t field = 0; field < 3 && (field + 1) * 8 <= size; ++field) {
        const auto address = reinterpret_cast<void*>(registers.rdi + field * 8);
        *fields[field] = static_cast<std::uint64_t>(ptrace(PTRACE_PEEKDATA, pid, address, nullptr));
    }
    request.made = true;
}

// Follows a run that asked to be traced before its exec through its system
// calls: answers its first landlock_create_ruleset, the version query, with
// version in place of the kernel; reads the ruleset its second asks for; and
// lets it go on untraced once landlock_restrict_self returns, or as it ends.
ruleset_request follow_landlock_calls(pid_t pid, long version)
{
    ruleset_request request;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        return request;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    int rulesets_asked = 0;
    bool entering = true;
    unsigned long long call = 0;
    int signal_to_pass = 0;
    while (ptrace(PTRACE_SYSCALL, pid, nullptr, signal_to_pass) == 0 && waitpid(pid, &status, 0) == pid &&
           WIFSTOPPED(status) && status >> 8 != (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        signal_to_pass = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal_to_pass = WSTOPSIG(status);
            continue;
        }
        user_regs_struct registers{};
        ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
        if (entering) {
            call = registers.orig_rax;
            if (call == SYS_landlock_create_ruleset && ++rulesets_asked == 1) {
                registers.orig_rax = static_cast<unsigned long long>(-1); // not made: answered on the way out
                ptrace(PTRACE_SETREGS, pid, nullptr, &registers);
            } else if (call == SYS_landlock_create_ruleset && rulesets_asked == 2) {
                read_ruleset(pid, registers, request);
            }
        } else if (call == SYS_landlock_create_ruleset && rulesets_asked == 1) {
            registers.rax = static_cast<unsigned long long>(version);
            ptrace(PTRACE_SETREGS, pid, nullptr, &registers);
        } else if (call == SYS_landlock_restrict_self) {
            const auto returned = static_cast<long long>(registers.rax);
            request.restricted = returned == 0 ? "0" : "error " + std::to_string(-returned);
            break;
        }
        entering = !entering;
    }
    ptrace(PTRACE_DETACH, pid, nullptr, signal_to_pass);
    return request;
}

#endif

// A kernel with an older Landlock is told of no right that version does not
// know, or it would refuse the ruleset, and of every right it does know. The
// run is made to see versions 1 to 6; the kernel under the test answers the
// request itself, and restricts the run where it knows all it is asked for.
// The test traces the run itself: strace can answer the version query, but
// Debian 12's strace shows only the file rights of the request, not its
// network rights or scopes.
TEST_F(SandboxFallback, OlderKernelsHandleTheRightsTheirVersionKnows)
{
#if defined(__x86_64__)
    if (under_launcher()) {
        GTEST_SKIP() << emulated;
    }
    const long kernel_version = landlock_version();
    if (kernel_version == 0) {
        GTEST_SKIP() << no_landlock;
    }
    constexpr std::uint64_t first_file_rights = 0x1FFF; // EXECUTE to MAKE_SYM, bits 0 to 12
    constexpr std::uint64_t refer = 1U << 13U;
    constexpr std::uint64_t truncate = 1U << 14U;
    constexpr std::uint64_t ioctl_dev = 1U << 15U;
    constexpr std::uint64_t tcp_bind_and_connect = 0x3;
    constexpr std::uint64_t abstract_unix_socket_and_signal = 0x3;
    const struct {
        long version;
        std::uint64_t file_rights;
        std::uint64_t network_rights;
        std::uint64_t scopes;
    } cases[] = {
        {1, first_file_rights, 0, 0},
        {2, first_file_rights | refer, 0, 0},
        {3, first_file_rights | refer | truncate, 0, 0},
        {4, first_file_rights | refer | truncate, tcp_bind_and_connect, 0},
        {5, first_file_rights | refer | truncate | ioctl_dev, tcp_bind_and_connect, 0},
        {6, first_file_rights | refer | truncate | ioctl_dev, tcp_bind_and_connect, abstract_unix_socket_and_signal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("Landlock version " + std::to_string(c.version));
        std::remove(path("in/prog.mif").c_str());
        run_options options;
        options.directory = path("in");
        options.before_exec = [] {
            // LeakSanitizer stops with an error in a process that is traced.
            const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(sanitizer_options ? sanitizer_options : "") + ":detect_leaks=0").c_str(), 1);
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        };
        const started_run run = start_orvane({"prog.hex", "../elsewhere/data.hex"}, options);
        ASSERT_GT(run.pid, 0);
        const ruleset_request request = follow_landlock_calls(run.pid, c.version);
        const program_result result = finish_orvane(run);

        EXPECT_TRUE(request.made);
        EXPECT_EQ(request.file_rights, c.file_rights);
        EXPECT_EQ(request.network_rights, c.network_rights);
        EXPECT_EQ(request.scopes, c.scopes);
        EXPECT_EQ(request.restricted, c.version <= kernel_version ? "0" : "not tried");
        EXPECT_TRUE(converted(result, "prog.hex", "../elsewhere/data.hex", path("in/prog.mif"), mif_of_good_inputs()));
    }
#else
    GTEST_SKIP() << "the test answers a system call in place of the kernel through the registers of x86-64";
#endif
}

// Whether a log of strace, which traced close, close_range and
// landlock_restrict_self, shows descriptor closed before the run restricted
// itself.
bool closed_before_restricting(const std::string& log, unsigned descriptor)
{
    for (std::size_t start = 0; start < log.size();) {
        const std::size_t end = std::min(log.find('\n', start), log.size());
        const std::string line = log.substr(start, end - start);
        start = end + 1;
        if (line.rfind("landlock_restrict_self(", 0) == 0) {
            return false;
        }
        const std::size_t equals = line.rfind(" = ");
        if (equals == std::string::npos || line.compare(equals, 4, " = 0") != 0) {
            continue;
        }
        unsigned first = 0;
        unsigned last = 0;
        if (std::sscanf(line.c_str(), "close(%u)", &first) == 1) {
            last = first;
        } else if (std::sscanf(line.c_str(), "close_range(%u, %u,", &first, &last) != 2) {
            continue;
        }
        if (first <= descriptor && descriptor <= last) {
            return true;
        }
    }
    return false;
}

// Puts the file open at descriptor at target instead.
void move_descriptor(int descriptor, int target)
{
    if (descriptor != target) {
        dup2(descriptor, target);
        close(descriptor);
    }
}

// A caller may leave descriptors open that the run has no use for: a log
// behind 3>log, make's jobserver pipe, a file open for writing at 9. A fault
// in reading a hostile input must reach none of them: each is closed before
// the run restricts itself, whether the kernel closes a range at once or the
// run closes them one by one. They are closed only once the inputs are open,
// so an input named by a descriptor of its own still converts.
TEST_F(SandboxFallback, InheritedDescriptorsAreClosedBeforeConfinement)
{
    if (under_launcher()) {
        GTEST_SKIP() << emulated;
    }
    ORVANE_END_TEST_IF_UNMET(need_strace("it shows when a run closes a descriptor"));
    const std::string strace = program_on_path("strace");
    if (landlock_version() == 0) {
        GTEST_SKIP() << no_landlock;
    }
    const std::string log = path("trace/log");
    const std::string data = path("elsewhere/data.hex");
    const std::string written = path("elsewhere/written");
    const auto inherit = [log, data, written] {
        move_descriptor(open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644), 3);
        int jobserver[2];
        if (pipe(jobserver) == 0) {
            move_descriptor(jobserver[0], 20);
            move_descriptor(jobserver[1], 21);
            move_descriptor(20, 5);
            move_descriptor(21, 6);
        }
        move_descriptor(open(data.c_str(), O_RDONLY), 7);
        move_descriptor(open(written.c_str(), O_WRONLY | O_CREAT, 0644), 9);
        // A lower limit keeps the run's closing one by one short under strace.
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_NOFILE, &limit);
    };
    const unsigned not_used[] = {3, 5, 6, 9};
    const std::string trace = path("trace/descriptors");
    for (const char* second_input : {"/dev/fd/7", "/proc/self/fd/7"}) {
        for (const bool with_close_range : {true, false}) {
            SCOPED_TRACE(std::string(second_input) + (with_close_range ? "" : ", close_range refused (ENOSYS)"));
            std::remove(path("in/prog.mif").c_str());
            run_options options;
            options.directory = path("in");
            options.before_exec = inherit;
            options.wrapper = {strace, "-qq", "-o", trace, "-e", "trace=close,close_range,landlock_restrict_self"};
            if (!with_close_range) {
                options.wrapper.insert(options.wrapper.end(), {"-e", "inject=close_range:error=ENOSYS"});
            }
            const program_result result = run_orvane({"prog.hex", second_input}, options);

            EXPECT_TRUE(converted(result, "prog.hex", second_input, path("in/prog.mif"), mif_of_good_inputs()));
            const std::string calls = read_file(trace);
            EXPECT_EQ(result_of(calls, "landlock_restrict_self("), "0") << calls;
            EXPECT_EQ(result_of(calls, "close_range("), with_close_range ? "0" : "-1 ENOSYS (Function not implemented) (INJECTED)");
            for (const unsigned descriptor : not_used) {
                EXPECT_TRUE(closed_before_restricting(calls, descriptor))
                    << "descriptor " << descriptor << " is still open when the run restricts itself:\n" << calls;
            }
        }
    }
}

} // namespace
