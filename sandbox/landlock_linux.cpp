// Landlock: the Linux kernel's confinement that any process may enter by
// itself (Linux 5.13 and later). A process describes the rights it will
// handle in a ruleset, adds rules that give some of them back beneath chosen
// files and directories, and restricts itself to it; from then on every
// handled right that no rule gives is refused, for good. The C library has no
// wrappers for these calls, so they are made through syscall().
//
// Each version of the interface (its ABI) knows more rights, and a kernel
// refuses a ruleset that names a right it does not know: the run handles what
// its kernel knows. The kernel headers on the build machine may be older than
// the kernel the program runs on (Debian 12's know versions 1 and 2), so the
// newer values are given here; they are the kernel's interface and never
// change.

#include "sandbox/landlock_linux.h"

#include <cstdint>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "sandbox/sanitizer_build.h"

// Builds with AddressSanitizer, which CI runs every test under, check for
// leaks at exit and name the functions in their reports. The leak checker
// lists the process's threads in /proc/<pid>/task; the names come from a
// symbolizer, a program that the runtime starts at its first report and that
// reads this one. In the sandbox the checker stops with an error instead, and
// a report is cut off by SIGPIPE when its symbolizer cannot start. Such a
// build starts the symbolizer before the process restricts itself and keeps
// reading its own task list; the program's own builds do neither.
#ifdef ORVANE_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14) // version 3
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15) // version 5
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0) // version 4
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0) // version 6
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif

namespace {

// The kernel's struct landlock_ruleset_attr in its latest form; older headers
// lack the last two fields. A kernel that knows fewer fields accepts the
// larger struct as long as the fields it does not know are 0.
struct ruleset_attributes {
    std::uint64_t handled_access_fs;
    std::uint64_t handled_access_net;
    std::uint64_t scoped;
};

// Version 1 knows the rights from EXECUTE to MAKE_SYM, bits 0 to 12.
constexpr std::uint64_t first_file_rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;

// The output's directory: the temporary, made and written before the run
// restricts itself, is renamed over the output there (in one directory, which
// needs no REFER: making a regular file, and removing one where the output
// stood), or removed when the run fails or is interrupted.
constexpr std::uint64_t output_directory_rights = LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_REMOVE_FILE;

std::uint64_t file_rights_known(long abi)
{
    std::uint64_t rights = first_file_rights;
    rights |= abi >= 2 ? LANDLOCK_ACCESS_FS_REFER : 0;
    rights |= abi >= 3 ? LANDLOCK_ACCESS_FS_TRUNCATE : 0;
    rights |= abi >= 5 ? LANDLOCK_ACCESS_FS_IOCTL_DEV : 0;
    return rights;
}

std::uint64_t network_rights_known(long abi)
{
    return abi >= 4 ? LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP : 0;
}

std::uint64_t scopes_known(long abi)
{
    return abi >= 6 ? LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET | LANDLOCK_SCOPE_SIGNAL : 0;
}

// Gives back rights beneath the directory path names now, through every
// link: the kernel checks a file where it really is, so the rule is put there.
// Returns -1 when the rule could not be added.
int allow(int ruleset, const std::string& path, std::uint64_t rights)
{
    const int descriptor = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return -1;
    }
    const landlock_path_beneath_attr rule{rights, descriptor};
    const long added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    close(descriptor);
    return added == 0 ? 0 : -1;
}

int prepare_sanitizer(int ruleset)
{
#ifdef ORVANE_ADDRESS_SANITIZER
    char name[64];
    __sanitizer_symbolize_pc(reinterpret_cast<void*>(&prepare_sanitizer), "%f", name, sizeof name);
    return allow(ruleset, "/proc/self/task", LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_READ_FILE);
#else
    static_cast<void>(ruleset);
    return 0;
#endif
}

} // namespace

int restrict_file_system(const std::string& output_directory)
{
    // ENOSYS: a kernel older than 5.13 or built without Landlock; EOPNOTSUPP:
    // Landlock switched off at boot. The run goes on as it is.
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        return 0;
    }
    const ruleset_attributes handled{file_rights_known(abi), network_rights_known(abi), scopes_known(abi)};
    const long created = syscall(SYS_landlock_create_ruleset, &handled, sizeof handled, 0);
    if (created < 0) {
        return 0;
    }
    const int ruleset = static_cast<int>(created);
    const bool restricted = allow(ruleset, output_directory, output_directory_rights) == 0 &&
                            prepare_sanitizer(ruleset) == 0 &&
                            syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    return restricted ? static_cast<int>(abi) : 0;
}
