// Entering the sandbox on Linux, in an order that matters: the descriptors
// the run does not use are closed while it may still close them; no_new_privs
// comes before both restrictions, since without it only a process with
// CAP_SYS_ADMIN may restrict itself, and it also keeps any later exec from
// gaining privileges; Landlock then takes the file system rights; the
// system-call filter comes last, because it refuses the calls that set up
// Landlock.

#include "sandbox/sandbox.h"

#include "sandbox/landlock_linux.h"
#include "sandbox/system_call_filter_linux.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// Closes the descriptors from first to last, both included: at once where the
// kernel has close_range (5.9 and later), otherwise one by one up to the
// process's limit on descriptors (at most a million, which takes a tenth of
// a second, where the limit is higher or infinite).
void close_descriptors(unsigned first, unsigned last)
{
    if (first > last || syscall(SYS_close_range, first, last, 0) == 0) {
        return;
    }
    rlimit limit{};
    constexpr rlim_t most = rlim_t{1} << 20U;
    const rlim_t end = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min(limit.rlim_cur, most) : most;
    for (rlim_t descriptor = first; descriptor <= last && descriptor < end; ++descriptor) {
        close(static_cast<int>(descriptor));
    }
}

// Closes every descriptor above standard error but those in use.
void close_descriptors_not_in_use(std::initializer_list<int> in_use)
{
    std::vector<int> kept(in_use);
    std::sort(kept.begin(), kept.end());
    unsigned next = STDERR_FILENO + 1;
    for (const int descriptor : kept) {
        if (descriptor >= static_cast<int>(next)) {
            close_descriptors(next, static_cast<unsigned>(descriptor) - 1);
            next = static_cast<unsigned>(descriptor) + 1;
        }
    }
    close_descriptors(next, UINT_MAX);
}

} // namespace

sandbox_entered enter_sandbox(const std::string& output_directory, const pinned_names& pinned,
                              std::initializer_list<int> descriptors_in_use)
{
    close_descriptors_not_in_use(descriptors_in_use);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return {0, false};
    }
    const int landlock_version = restrict_file_system(output_directory);
    return {landlock_version, filter_system_calls(pinned) == 0};
}

bool prepare_for_confinement(std::FILE* output_stream, const pinned_names& pinned)
{
    static char buffer[BUFSIZ];
    std::setvbuf(output_stream, buffer, _IOFBF, sizeof buffer);
    // Where this is refused the filter still allows those two addresses
    // only, and the run goes on as on any system that confines it less.
    return mprotect(pinned.memory, pinned.memory_size, PROT_READ) == 0;
}
