#ifndef ORVANE_FRONT_SANDBOX_H
#define ORVANE_FRONT_SANDBOX_H

#include "front/pinned_names.h"

#include <initializer_list>
#include <string>

// Gives up, for the rest of the process, every right a run needs no more once
// its inputs are open and its temporary output is made, where the system lets
// a process do that. From then on the run reads and writes only descriptors it
// already holds; what it keeps beyond them is what putting the temporary in
// place of the output, or removing it, needs: renaming pinned.temporary to
// pinned.final_name and removing pinned.temporary, those names only, which
// are made read-only first (front/pinned_names.h). Landlock, where the
// system-call filter is missing, keeps this to making and removing a regular
// file beneath output_directory, the directory that holds the temporary.
//
// Descriptors above standard error that are not in descriptors_in_use (a
// caller's 3>log, make's jobserver pipe) are closed first: a fault in reading
// a hostile input must not reach them either.
//
// The rest is refused where the system can refuse it: opening any file,
// changing a file's owner, mode, times or attributes, links, sockets of every
// kind, ioctl (a terminal's input queue among others), running a program and
// signals to other processes.
struct sandbox_entered {
    int landlock_version;        // the kernel's file system confinement used, 0 for none
    bool system_calls_filtered;  // whether the system-call filter is in place
    bool names_sealed;           // whether the pinned names are read-only
};

// The run goes on whatever this returns: a system that cannot confine it is no
// reason to refuse it. Windows and kernels without Landlock or seccomp give 0
// and false.
sandbox_entered enter_sandbox(const std::string& output_directory, const pinned_names& pinned,
                              std::initializer_list<int> descriptors_in_use);

#endif
