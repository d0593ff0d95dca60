// sandbox/: confining a run once its files are open. On Linux, Landlock
// (landlock_linux.cpp) and the system-call filter (system_call_filter_linux.cpp,
// its list in allowed_system_calls_linux.def); elsewhere, and in builds
// configured with ORVANE_SANDBOX off, a stand-in that confines nothing
// (sandbox_none.cpp).

#ifndef ORVANE_SANDBOX_SANDBOX_H
#define ORVANE_SANDBOX_SANDBOX_H

#include "output/pinned_names.h"

#include <cstdio>
#include <initializer_list>
#include <string>

// Gives up, for the rest of the process, every right a run needs no more once
// its inputs are open and its temporary output is made, where the system lets
// a process do that. From then on the run reads and writes only descriptors it
// already holds; what it keeps beyond them is what putting the temporary in
// place of the output, or removing it, needs: renaming pinned.temporary to
// pinned.final_name and removing pinned.temporary, those names only, which
// are made read-only first (output/pinned_names.h). Landlock, where the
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
};

// Makes the run ready to be confined: what it will do once confined must
// need neither a new file nor new memory nor a call the filter refuses.
// - The output's stream gets its buffer, in static memory: left to the first
//   write, the C library would examine the file with stat to choose a size
//   and allocate it then. There is one output at a time.
// - The pinned names are made read-only (output/pinned_names.h).
// The rest is static already: the memory image (front/run.cpp), the
// loader's block (hex/load_hex_file.cpp) and the writer's text
// (mif/write_mif.cpp); and main() has the C library take every allocation
// from the heap, so that freeing one never unmaps memory. Returns whether
// the pinned names are read-only.
bool prepare_for_confinement(std::FILE* output_stream, const pinned_names& pinned);

// The run goes on whatever this returns: a system that cannot confine it is no
// reason to refuse it. Windows and kernels without Landlock or seccomp give 0
// and false.
sandbox_entered enter_sandbox(const std::string& output_directory, const pinned_names& pinned,
                              std::initializer_list<int> descriptors_in_use);

#endif
