#ifndef ORVANE_TESTS_SUPPORT_LANDLOCK_VERSION_H
#define ORVANE_TESTS_SUPPORT_LANDLOCK_VERSION_H

// Linux only. The version of Landlock the kernel offers this process, 0 for none.
long landlock_version();

// Why a test of the sandbox skips where landlock_version() is 0.
extern const char* const no_landlock;

#endif
