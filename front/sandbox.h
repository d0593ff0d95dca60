#ifndef ORVANE_FRONT_SANDBOX_H
#define ORVANE_FRONT_SANDBOX_H

#include <string>

// Gives up, for the rest of the process, every right a run needs no more
// once its output's name is known, where the system lets a process do that.
// What is kept: reading the two inputs, and making, writing, renaming and
// removing files in the directory that holds output_file (the name at the end
// of its links). Where the system can also take them, network connections and
// signals to other processes go too. A fault in reading a hostile input then
// reaches nothing else the caller could.
//
// Returns how far the process is confined: on Linux, the version of the
// kernel's Landlock interface it used (1 or more); 0 where nothing was taken
// (Windows, kernels without Landlock or with it switched off). The run goes on
// either way: a system that cannot confine it is no reason to refuse it.
int enter_sandbox(const std::string& first_input, const std::string& second_input, const std::string& output_file);

#endif
