#ifndef ORVANE_FRONT_SYSTEM_CALL_FILTER_LINUX_H
#define ORVANE_FRONT_SYSTEM_CALL_FILTER_LINUX_H

// Allows the process, from here on, only the system calls a run makes once
// its files are open: reading and writing them, putting the temporary in
// place or removing it, memory, signal handling and exit. Every other call
// fails with EPERM, which the run reports like any failed call; none ends the
// process. The process must have set no_new_privs. Returns 0 when the filter
// is in place, -1 where it is not: a machine without a list here, a kernel
// without seccomp, or a build with AddressSanitizer, whose runtime makes calls
// of its own at exit.
int filter_system_calls();

#endif
