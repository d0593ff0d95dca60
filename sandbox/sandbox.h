// sandbox/: confining a run once its files are open. On Linux, Landlock
// (restrict_file_system) and then the system-call filter
// (filter_system_calls); elsewhere, and in builds configured with
// ORVANE_SANDBOX off, a stand-in that confines nothing.

#ifndef ORVANE_SANDBOX_SANDBOX_H
#define ORVANE_SANDBOX_SANDBOX_H

#include "output/pinned_names.h"

#include <initializer_list>
#include <string>

// Has the C library take every allocation from the heap, none mapped apart,
// so that freeing memory once the run is confined never unmaps it. main()
// calls it first, before anything is allocated.
void allocate_from_heap_only();

// What confine_run achieved on this system.
struct confinement {
    bool names_read_only;       // the pinned names can no longer be written
    int landlock_version;       // the kernel's file system confinement used, 0 for none
    bool system_calls_filtered; // whether the system-call filter is in place
};

// Gives up, for the rest of the process, every right a run needs no more once
// its inputs are open and its temporary output is made, where the system lets
// a process do that. From then on the run reads and writes only descriptors it
// already holds; what it keeps beyond them is what putting the temporary in
// place of the output, or removing it, needs: renaming pinned.temporary to
// pinned.final_name and removing pinned.temporary, those names only, which
// are made read-only first. Landlock, where the system-call filter is
// missing, keeps this to making and removing a regular file beneath
// output_directory, the directory that holds the temporary.
//
// Descriptors above standard error that are not in descriptors_in_use (a
// caller's 3>log, make's jobserver pipe) are closed first: a fault in reading
// a hostile input must not reach them either.
//
// What the run does once confined needs neither a new file nor new memory
// nor a call the filter refuses: the output's stream has its buffer
// (create_output_file), the memory image, the loader's block and the
// writer's text are static, and allocate_from_heap_only keeps freeing from
// unmapping.
//
// The run goes on whatever this returns: a system that cannot confine it is
// no reason to refuse it. Windows and kernels without Landlock or seccomp give
// 0 and false.
confinement confine_run(const std::string& output_directory, const pinned_names& pinned,
                        std::initializer_list<int> descriptors_in_use);

#endif
