// Confining a run on Linux, in an order that matters: the pinned names are
// made read-only while mprotect is still allowed; the descriptors the run
// does not use are closed while it may still close them; no_new_privs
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
#include <cstdlib> // defines __GLIBC__ with the GNU C library
#ifdef __GLIBC__
#include <malloc.h>
#endif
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

// Every allocation from the heap, none mapped apart (a name of 128 KiB would
// be): freeing one then never needs munmap, which the filter refuses
// (allowed_system_calls_linux.def says why). Another C library is left as it
// is: the filter is left out with it, and Landlock refuses no memory call.
void allocate_from_heap_only()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_MAX, 0);
#endif
}

confinement confine_run(const std::string& output_directory, const pinned_names& pinned,
                        std::initializer_list<int> descriptors_in_use)
{
    confinement achieved{false, 0, false};
    // Where this is refused the filter still allows those two addresses
    // only, and the run goes on as on any system that confines it less.
    achieved.names_read_only = mprotect(pinned.memory, pinned.memory_size, PROT_READ) == 0;
    close_descriptors_not_in_use(descriptors_in_use);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return achieved;
    }
    achieved.landlock_version = restrict_file_system(output_directory);
    achieved.system_calls_filtered = filter_system_calls(pinned) == 0;
    return achieved;
}
