/*
 * Queries the Landlock ABI version through the raw system call and gives sandbox tests the reason
 * they skip when none is offered.
 */
#include "support/landlock_version.h"

#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

long landlock_version()
{
#ifdef SYS_landlock_create_ruleset
    const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    // The call returns -1 where Landlock is absent or disabled. Such results map to 0, so callers
    // test only for zero.
    return version > 0 ? version : 0;
#else
    return 0; // headers older than Landlock
#endif
}

const char* const no_landlock = "the kernel offers this process no Landlock (older than 5.13, switched off, or an "
                                "emulator that does not pass it on): there is no sandbox to test";
