// The system-call filter: a seccomp program in classic BPF, which the kernel
// runs at every system call the process makes from now on. It looks at the
// call's architecture and number (and, for a signal, its target) in struct
// seccomp_data and answers ALLOW or ERRNO(EPERM). The calls it allows, one
// line each, and how they were found, are in allowed_system_calls_linux.def.
// A refused call fails with EPERM rather than ending the process, so a call
// that no trace showed (another C library, another kernel) becomes an error
// the run reports, and the temporary is removed as after any failed call.

#include "front/system_call_filter_linux.h"

#include "front/sanitizer_build.h"

#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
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

#if defined(ORVANE_FILTER_ARCHITECTURE) && !defined(ORVANE_ADDRESS_SANITIZER)

namespace {

// The low 32 bits of a call's argument, where the machine's byte order puts
// them in seccomp_data.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr std::size_t low_half = 0;
#else
constexpr std::size_t low_half = sizeof(__u32);
#endif
constexpr __u32 argument_low(std::size_t argument)
{
    return static_cast<__u32>(offsetof(seccomp_data, args) + argument * sizeof(__u64) + low_half);
}

constexpr __u32 refuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);

} // namespace

// One instruction pair per allowed call: if the number is this call's, allow.
#define ORVANE_ALLOW(call) \
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_##call, 0, 1), BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
#define ORVANE_ALLOW_UNTRACED(call) ORVANE_ALLOW(call)
// A call allowed only when its first argument is value, and refused otherwise:
// it is decided here either way.
#define ORVANE_ALLOW_FIRST_ARGUMENT(call, value) \
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_##call, 0, 4), \
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument_low(0)), \
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (value), 0, 1), \
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW), \
    BPF_STMT(BPF_RET | BPF_K, refuse),

int filter_system_calls()
{
    // A signal may go to this process only: raise() in the handler that
    // removes the temporary sends it with tgkill.
    const auto own_process = static_cast<__u32>(getpid());
    const sock_filter filter[] = {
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
#include "front/allowed_system_calls_linux.def"
        BPF_STMT(BPF_RET | BPF_K, refuse),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                             const_cast<sock_filter*>(filter)};
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 ? 0 : -1;
}

#else

int filter_system_calls()
{
    return -1;
}

#endif
