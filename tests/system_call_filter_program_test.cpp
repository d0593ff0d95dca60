// The system-call filter's program, run by a small interpreter of classic BPF
// on struct seccomp_data laid out as this machine's kernel gives it (this
// build's own layout, byte order and pointer size). It shows, on every
// machine the tests are built for, what the kernel would answer, also under
// an emulator, which installs no filter: the pinned rename and unlink are
// allowed, any other address in any of their arguments is refused, even one
// that holds another constant the filter compares with, every call on this
// machine's list is allowed and every call off it refused.

#include "output/pinned_names.h"
#include "sandbox/system_call_filter_linux.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

struct call_on_list {
    const char* name;
    long number;
};

// This machine's list, from the lines the filter is made of.
#define ORVANE_ALLOW(call) {#call, __NR_##call},
#define ORVANE_ALLOW_UNTRACED(call) ORVANE_ALLOW(call)
#define ORVANE_ALLOW_FIRST_ARGUMENT(call, value) ORVANE_ALLOW(call)
#define ORVANE_ALLOW_PINNED_RENAME(call) ORVANE_ALLOW(call)
#define ORVANE_ALLOW_PINNED_RENAMEAT(call) ORVANE_ALLOW(call)
#define ORVANE_ALLOW_PINNED_UNLINK(call) ORVANE_ALLOW(call)
#define ORVANE_ALLOW_PINNED_UNLINKAT(call) ORVANE_ALLOW(call)
const call_on_list listed_calls[] = {
#include "sandbox/allowed_system_calls_linux.def"
};
#undef ORVANE_ALLOW
#undef ORVANE_ALLOW_UNTRACED
#undef ORVANE_ALLOW_FIRST_ARGUMENT
#undef ORVANE_ALLOW_PINNED_RENAME
#undef ORVANE_ALLOW_PINNED_RENAMEAT
#undef ORVANE_ALLOW_PINNED_UNLINK
#undef ORVANE_ALLOW_PINNED_UNLINKAT

#if defined(__x86_64__)
constexpr __u32 this_architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr __u32 this_architecture = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
constexpr __u32 this_architecture = AUDIT_ARCH_ARM;
#elif defined(__s390x__)
constexpr __u32 this_architecture = AUDIT_ARCH_S390X;
#else
constexpr __u32 this_architecture = 0;
#endif

constexpr __u32 allow = SECCOMP_RET_ALLOW;
constexpr __u32 refuse = SECCOMP_RET_ERRNO | EPERM;
constexpr __u32 interpreter_failed = 0xffffffffU; // no answer any filter gives

// Runs program on data as the kernel would, for the instructions the filter
// is made of; anything else (another instruction, a load outside the data or
// not aligned, a jump past the end, no return) fails the test and gives
// interpreter_failed.
__u32 run_filter(const system_call_filter& filter, const seccomp_data& data)
{
    __u32 accumulator = 0;
    for (std::size_t at = 0; at < filter.length; ++at) {
        const sock_filter& instruction = filter.instructions[at];
        switch (instruction.code) {
        case BPF_LD | BPF_W | BPF_ABS:
            if (instruction.k % 4 != 0 || instruction.k + 4 > sizeof data) {
                ADD_FAILURE() << "a load at " << instruction.k << ", outside seccomp_data or not aligned";
                return interpreter_failed;
            }
            std::memcpy(&accumulator, reinterpret_cast<const char*>(&data) + instruction.k, 4);
            break;
        case BPF_JMP | BPF_JEQ | BPF_K:
            at += accumulator == instruction.k ? instruction.jt : instruction.jf;
            break;
        case BPF_JMP | BPF_JGE | BPF_K:
            at += accumulator >= instruction.k ? instruction.jt : instruction.jf;
            break;
        case BPF_JMP | BPF_JA:
            at += instruction.k;
            break;
        case BPF_RET | BPF_K:
            return instruction.k;
        default:
            ADD_FAILURE() << "instruction " << at << " has code " << instruction.code << ", which the kernel "
                          << "takes but this interpreter does not know";
            return interpreter_failed;
        }
    }
    ADD_FAILURE() << "the program ran past its end";
    return interpreter_failed;
}

// A call as the kernel describes it to the filter: every argument 64 bits
// wide, a pointer of a 32-bit machine in its low half.
seccomp_data call(long number, std::vector<std::uint64_t> arguments = {})
{
    seccomp_data data{};
    data.nr = static_cast<int>(number);
    data.arch = this_architecture;
    for (std::size_t i = 0; i < arguments.size() && i < 6; ++i) {
        data.args[i] = arguments[i];
    }
    return data;
}

std::uint64_t address(const void* pointer)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

#if !defined(SYS_rename) || !defined(SYS_unlink)
constexpr auto working_directory = static_cast<std::uint64_t>(static_cast<std::uint32_t>(AT_FDCWD));
#endif

class SystemCallFilterProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pin_names("./.orvane-1-0.tmp", "prog.mif", pinned), 0);
        if (make_system_call_filter(pinned, own_process, filter) < 0) {
            GTEST_SKIP() << "no filter for this machine or C library: runs here are confined by Landlock alone";
        }
    }

    __u32 answer(const seccomp_data& data) const { return run_filter(filter, data); }

    // What the run makes: rename or renameat, unlink or unlinkat, as this
    // machine has them, with the given names.
    seccomp_data rename_call(std::uint64_t from, std::uint64_t to) const
    {
#ifdef SYS_rename
        return call(SYS_rename, {from, to});
#else
        return call(SYS_renameat, {working_directory, from, working_directory, to});
#endif
    }
    seccomp_data unlink_call(std::uint64_t name) const
    {
#ifdef SYS_unlink
        return call(SYS_unlink, {name});
#else
        return call(SYS_unlinkat, {working_directory, name, 0});
#endif
    }

    pinned_names pinned{};
    pid_t own_process = 4242;
    system_call_filter filter{};
};

TEST_F(SystemCallFilterProgram, AllowsThePinnedRenameAndUnlinkOnly)
{
    const std::uint64_t temporary = address(pinned.temporary);
    const std::uint64_t final_name = address(pinned.final_name);
    EXPECT_EQ(answer(rename_call(temporary, final_name)), allow);
    EXPECT_EQ(answer(unlink_call(temporary)), allow);

    // Each pointer changed in its low half, in its high half (which is 0 on
    // a 32-bit machine, and refused when it is not), and the two swapped.
    const std::uint64_t low_bit = 1;
    const std::uint64_t high_bit = std::uint64_t{1} << 32U;
    const struct {
        const char* what;
        std::uint64_t from;
        std::uint64_t to;
    } renames[] = {
        {"the temporary's low half", temporary ^ low_bit, final_name},
        {"the temporary's high half", temporary ^ high_bit, final_name},
        {"the final name's low half", temporary, final_name ^ low_bit},
        {"the final name's high half", temporary, final_name ^ high_bit},
        {"the names swapped", final_name, temporary},
        {"the temporary over itself", temporary, temporary},
        {"the same text at another address", address("./.orvane-1-0.tmp"), address("prog.mif")},
    };
    for (const auto& r : renames) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(answer(rename_call(r.from, r.to)), refuse);
    }
    for (const std::uint64_t name : {temporary ^ low_bit, temporary ^ high_bit, final_name}) {
        EXPECT_EQ(answer(unlink_call(name)), refuse) << "unlink of " << name;
    }
#ifndef SYS_rename
    // aarch64: any directory but the working one, in either place.
    EXPECT_EQ(answer(call(SYS_renameat, {3, temporary, working_directory, final_name})), refuse);
    EXPECT_EQ(answer(call(SYS_renameat, {working_directory, temporary, 3, final_name})), refuse);
#endif
#ifndef SYS_unlink
    EXPECT_EQ(answer(call(SYS_unlinkat, {3, temporary, 0})), refuse);
    EXPECT_EQ(answer(call(SYS_unlinkat, {working_directory, temporary, AT_REMOVEDIR})), refuse);
#endif
}

// Each check compares one 32-bit half of an argument with one constant, and
// a check that fails must go to the refusal, never on to a later comparison:
// one that did would let an argument through whose half holds the constant a
// later check expects. The bit flips above never build such a value, so every
// checked argument of every call the run makes is tried here with its low
// half set to each other constant the filter compares with, its high half
// right and wrong.
TEST_F(SystemCallFilterProgram, RefusesACheckedArgumentThatHoldsAnotherOfItsConstants)
{
    const std::uint64_t temporary = address(pinned.temporary);
    const std::uint64_t final_name = address(pinned.final_name);
    std::set<std::uint32_t> constants = {static_cast<std::uint32_t>(temporary),
                                         static_cast<std::uint32_t>(temporary >> 32U),
                                         static_cast<std::uint32_t>(final_name),
                                         static_cast<std::uint32_t>(final_name >> 32U),
                                         static_cast<std::uint32_t>(own_process)};
#if !defined(SYS_rename) || !defined(SYS_unlink)
    constants.insert({static_cast<std::uint32_t>(working_directory), 0});
#endif
    const struct {
        const char* what;
        seccomp_data data;
        std::vector<std::size_t> checked;
    } calls[] = {
#ifdef SYS_rename
        {"rename", rename_call(temporary, final_name), {0, 1}},
#else
        {"renameat", rename_call(temporary, final_name), {0, 1, 2, 3}},
#endif
#ifdef SYS_unlink
        {"unlink", unlink_call(temporary), {0}},
#else
        {"unlinkat", unlink_call(temporary), {0, 1, 2}},
#endif
        {"tgkill", call(SYS_tgkill, {static_cast<std::uint64_t>(own_process), static_cast<std::uint64_t>(own_process),
                                     15}),
         {0}},
    };
    for (const auto& c : calls) {
        ASSERT_EQ(answer(c.data), allow) << c.what << " as the run makes it";
        for (const std::size_t argument : c.checked) {
            const std::uint64_t right = c.data.args[argument];
            const auto right_low = static_cast<std::uint32_t>(right);
            const std::uint64_t right_high = right >> 32U;
            for (const std::uint32_t constant : constants) {
                if (constant == right_low) {
                    continue;
                }
                for (const std::uint64_t high : {right_high, right_high ^ 1U}) {
                    seccomp_data data = c.data;
                    data.args[argument] = (high << 32U) | constant;
                    EXPECT_EQ(answer(data), refuse) << c.what << ", argument " << argument << " = 0x" << std::hex
                                                    << data.args[argument];
                }
            }
        }
    }
}

TEST_F(SystemCallFilterProgram, AllowsTheListAndRefusesEveryOtherCall)
{
    std::set<long> listed;
    for (const call_on_list& c : listed_calls) {
        listed.insert(c.number);
    }
    for (const call_on_list& c : listed_calls) {
        SCOPED_TRACE(c.name);
        // The calls with checked arguments are taken with the arguments a
        // run gives them.
        std::vector<std::uint64_t> arguments;
        if (c.number == SYS_tgkill) {
            arguments = {static_cast<std::uint64_t>(own_process), static_cast<std::uint64_t>(own_process), 15};
        }
        const std::string name = c.name;
        seccomp_data data = call(c.number, arguments);
        if (name.rfind("rename", 0) == 0) {
            data = rename_call(address(pinned.temporary), address(pinned.final_name));
        } else if (name.rfind("unlink", 0) == 0) {
            data = unlink_call(address(pinned.temporary));
        }
        EXPECT_EQ(answer(data), allow);
    }
    EXPECT_EQ(answer(call(SYS_tgkill, {1, 1, 15})), refuse) << "a signal to another process";

    // Every other number a call may have here; arm's private calls and the
    // x32 calls of x86-64 lie above.
    constexpr long highest_number = 1023;
    std::string allowed_off_the_list;
    for (long number = 0; number <= highest_number; ++number) {
        if (listed.count(number) == 0 && answer(call(number)) != refuse) {
            allowed_off_the_list += " " + std::to_string(number);
        }
    }
    EXPECT_EQ(allowed_off_the_list, "") << "calls off the list that the filter does not refuse";
#ifdef __arm__
    EXPECT_EQ(answer(call(0x0f0005)), refuse) << "an ARM private call (set_tls)";
#endif
#ifdef __X32_SYSCALL_BIT
    EXPECT_EQ(answer(call(__X32_SYSCALL_BIT | SYS_read)), refuse) << "read as an x32 call";
#endif
}

TEST_F(SystemCallFilterProgram, RefusesCallsOfAnotherArchitecture)
{
    const __u32 architectures[] = {AUDIT_ARCH_I386, AUDIT_ARCH_X86_64, AUDIT_ARCH_AARCH64,
                                   AUDIT_ARCH_ARM,  AUDIT_ARCH_S390X,  AUDIT_ARCH_S390};
    for (const __u32 architecture : architectures) {
        if (architecture == this_architecture) {
            continue;
        }
        seccomp_data data = call(SYS_read);
        data.arch = architecture;
        EXPECT_EQ(answer(data), refuse) << "architecture " << architecture;
    }
}

} // namespace
