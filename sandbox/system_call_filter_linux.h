#ifndef ORVANE_SANDBOX_SYSTEM_CALL_FILTER_LINUX_H
#define ORVANE_SANDBOX_SYSTEM_CALL_FILTER_LINUX_H

#include "output/pinned_names.h"

#include <linux/filter.h>
#include <sys/types.h>

// The filter's program in classic BPF, as the kernel runs it at every system
// call: it reads struct seccomp_data and answers ALLOW or ERRNO(EPERM).
struct system_call_filter {
    sock_filter instructions[128];
    unsigned short length;
};

// Makes the program for this machine: it allows the calls on this machine's
// list, rename and unlink only on the pinned names' addresses, and signals
// only to own_process, and refuses every other call with EPERM. Returns -1
// where there is no list for this machine or its C library (the lists were
// traced with the GNU C library; another one, such as musl, makes other
// calls).
int make_system_call_filter(const pinned_names& pinned, pid_t own_process, system_call_filter& filter);

// Installs the program make_system_call_filter makes for this process: from
// here on it may make only the system calls a run makes once its files are
// open, and every other call fails without ending it. The process must have
// set no_new_privs. Returns 0 when the filter is in place, -1 where it is
// not: no program for this machine or C library, a kernel without seccomp,
// or a build with AddressSanitizer, whose runtime makes calls of its own at
// exit.
int filter_system_calls(const pinned_names& pinned);

#endif
