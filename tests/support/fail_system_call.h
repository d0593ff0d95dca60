#ifndef ORVANE_TESTS_SUPPORT_FAIL_SYSTEM_CALL_H
#define ORVANE_TESTS_SUPPORT_FAIL_SYSTEM_CALL_H

// Linux only: a kernel that lacks a call, or refuses it, as some systems do.

constexpr long any_argument = -1;

// Makes one system call fail with error from here on, in this process and
// across exec, as a kernel without it would; only where its first argument
// is first_argument (an option of prctl), unless that is any_argument. Sets
// no_new_privs, which a filter needs. Ends the process with status 125 where
// the kernel takes no filter.
void fail_system_call(long number, int error, long first_argument = any_argument);

#endif
