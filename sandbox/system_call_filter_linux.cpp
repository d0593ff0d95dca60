// The system-call filter: a seccomp program in classic BPF, which the kernel
// runs at every system call the process makes from now on. It looks at the
// call's architecture and number, and for some calls at their arguments, in
// struct seccomp_data, and answers ALLOW or ERRNO(EPERM). The calls it
// allows, one line each, how they were found, and why the rest are refused,
// are in allowed_system_calls_linux.def.

#include "sandbox/system_call_filter_linux.h"

#include "sandbox/sanitizer_build.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
#define ORVANE_FILTER_ARCHITECTURE AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define ORVANE_FILTER_ARCHITECTURE AUDIT_ARCH_AARCH64
#elif defined(__arm__) && defined(__ARMEL__)
#define ORVANE_FILTER_ARCHITECTURE AUDIT_ARCH_ARM
#elif defined(__s390x__)
#define ORVANE_FILTER_ARCHITECTURE AUDIT_ARCH_S390X
#endif

// The lists were traced with the GNU C library. Another C library reaches the
// same ends with other calls (musl writes with writev and raises a signal with
// tkill): under this filter every one of its runs would fail, so it gets none.
#if defined(ORVANE_FILTER_ARCHITECTURE) && defined(__GLIBC__)

namespace {

// An argument's two 32-bit halves, where the machine's byte order puts them
// in seccomp_data. The kernel gives every argument 64 bits; on a 32-bit
// machine the high half is 0.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr std::size_t low_half = 0;
#else
constexpr std::size_t low_half = sizeof(__u32);
#endif
constexpr std::size_t high_half = sizeof(__u32) - low_half;

constexpr __u32 argument_low(std::size_t argument)
{
    return static_cast<__u32>(offsetof(seccomp_data, args) + argument * sizeof(__u64) + low_half);
}

constexpr __u32 argument_high(std::size_t argument)
{
    return static_cast<__u32>(offsetof(seccomp_data, args) + argument * sizeof(__u64) + high_half);
}

struct halves {
    __u32 low;
    __u32 high;
};

// An address as the kernel puts it in seccomp_data.
halves address_halves(const void* address)
{
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
    return {static_cast<__u32>(value), static_cast<__u32>(value >> 32U)};
}

constexpr __u32 refuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);

#if !defined(__NR_rename) || !defined(__NR_unlink)
// The directory argument of the *at calls is an int: the kernel reads only
// its low half.
constexpr auto working_directory = static_cast<__u32>(AT_FDCWD);
#endif

} // namespace

// One instruction pair per allowed call: if the number is this call's, allow.
#define ORVANE_ALLOW(call) \
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_##call, 0, 1), BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
#define ORVANE_ALLOW_UNTRACED(call) ORVANE_ALLOW(call)

// A call whose arguments are checked: if the number is this call's, each of
// its checks loads a 32-bit half of an argument and goes on only where it
// holds; the call is allowed when all hold and refused otherwise, decided
// here either way. checks_after counts the checks that follow one, for the
// length of its jump to the refusal.
#define ORVANE_CALL_WITH_CHECKS(call, checks) BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_##call, 0, 2 * (checks) + 2)
#define ORVANE_CHECK(offset, value, checks_after) \
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, (offset)), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (value), 0, 2 * (checks_after) + 1)
#define ORVANE_DECIDE BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW), BPF_STMT(BPF_RET | BPF_K, refuse)

// A signal only to this process.
#define ORVANE_ALLOW_FIRST_ARGUMENT(call, value) \
    ORVANE_CALL_WITH_CHECKS(call, 1), ORVANE_CHECK(argument_low(0), (value), 0), ORVANE_DECIDE,

// An address whole: its low half, then its high half (0 on a 32-bit
// machine), two checks.
#define ORVANE_CHECK_ADDRESS(argument, address, checks_after) \
    ORVANE_CHECK(argument_low(argument), (address).low, (checks_after) + 1), \
    ORVANE_CHECK(argument_high(argument), (address).high, (checks_after))

// rename(temporary, final name).
#define ORVANE_ALLOW_PINNED_RENAME(call) \
    ORVANE_CALL_WITH_CHECKS(call, 4), \
    ORVANE_CHECK_ADDRESS(0, temporary, 2), ORVANE_CHECK_ADDRESS(1, final_name, 0), ORVANE_DECIDE,
// renameat(AT_FDCWD, temporary, AT_FDCWD, final name).
#define ORVANE_ALLOW_PINNED_RENAMEAT(call) \
    ORVANE_CALL_WITH_CHECKS(call, 6), \
    ORVANE_CHECK(argument_low(0), working_directory, 5), ORVANE_CHECK_ADDRESS(1, temporary, 3), \
    ORVANE_CHECK(argument_low(2), working_directory, 2), ORVANE_CHECK_ADDRESS(3, final_name, 0), ORVANE_DECIDE,
// unlink(temporary).
#define ORVANE_ALLOW_PINNED_UNLINK(call) \
    ORVANE_CALL_WITH_CHECKS(call, 2), ORVANE_CHECK_ADDRESS(0, temporary, 0), ORVANE_DECIDE,
// unlinkat(AT_FDCWD, temporary, 0).
#define ORVANE_ALLOW_PINNED_UNLINKAT(call) \
    ORVANE_CALL_WITH_CHECKS(call, 4), \
    ORVANE_CHECK(argument_low(0), working_directory, 3), ORVANE_CHECK_ADDRESS(1, temporary, 1), \
    ORVANE_CHECK(argument_low(2), 0, 0), ORVANE_DECIDE,

int make_system_call_filter(const pinned_names& pinned, pid_t own_process_id, system_call_filter& filter)
{
    const halves temporary = address_halves(pinned.temporary);
    const halves final_name = address_halves(pinned.final_name);
    // A signal may go to this process only: raise() in the handler that
    // removes the temporary sends it with tgkill.
    const auto own_process = static_cast<__u32>(own_process_id);
    const sock_filter program[] = {
        // A call of another architecture (a 32-bit call from a 64-bit
        // process) has numbers of its own: refused whatever its number.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ORVANE_FILTER_ARCHITECTURE, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, refuse),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __X32_SYSCALL_BIT
        // x32 calls come with the x86-64 architecture and this bit set.
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, __X32_SYSCALL_BIT, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refuse),
#endif
#include "sandbox/allowed_system_calls_linux.def"
        BPF_STMT(BPF_RET | BPF_K, refuse),
    };
    static_assert(sizeof program <= sizeof filter.instructions, "the filter's program outgrew its room");
    std::memcpy(filter.instructions, program, sizeof program);
    filter.length = static_cast<unsigned short>(sizeof program / sizeof program[0]);
    return 0;
}

#else

int make_system_call_filter(const pinned_names& /*pinned*/, pid_t /*own_process_id*/, system_call_filter& filter)
{
    filter.length = 0;
    return -1;
}

#endif

int filter_system_calls(const pinned_names& pinned)
{
#ifdef ORVANE_ADDRESS_SANITIZER
    static_cast<void>(pinned);
    return -1;
#else
    static system_call_filter filter; // kept off the stack
    if (make_system_call_filter(pinned, getpid(), filter) < 0) {
        return -1;
    }
    const sock_fprog program{filter.length, filter.instructions};
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 ? 0 : -1;
#endif
}
