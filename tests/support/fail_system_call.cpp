/*
 * Installs a seccomp BPF filter that makes the kernel answer one system call number with an errno,
 * optionally only when the call's first argument matches. Tests can then run the program as on a
 * kernel that lacks or refuses that call.
 */
#include "support/fail_system_call.h"

#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

void fail_system_call(long number, int error, long first_argument)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // args[0] is 64 bits wide but the filter loads a 32-bit word. On little endian its low half
    // starts at the field, and on big endian it comes after the first 32 bits. Only that low half
    // is compared.
    constexpr std::size_t first_argument_low = offsetof(seccomp_data, args);
#else
    constexpr std::size_t first_argument_low = offsetof(seccomp_data, args) + sizeof(__u32);
#endif
    // With any_argument the check is an unconditional jump of zero that falls through to the errno
    // return. Otherwise a mismatch skips one instruction and lands on ALLOW.
    const sock_filter check_argument =
        first_argument == any_argument
            ? sock_filter BPF_STMT(BPF_JMP | BPF_JA, 0)
            : sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(first_argument), 0, 1);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(number), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, first_argument_low),
        check_argument,
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without no_new_privs an unprivileged process may not install a filter, so it is set first.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        _exit(125);
    }
}
