#ifndef ORVANE_SANDBOX_LANDLOCK_LINUX_H
#define ORVANE_SANDBOX_LANDLOCK_LINUX_H

#include <string>

// Restricts the process with Landlock to making and removing regular files
// beneath output_directory: every other file system right the kernel knows is
// refused from then on, and so are TCP connections and ports, signals to
// other processes and abstract Unix sockets where the kernel's version can
// refuse them. The process must have set no_new_privs (or hold
// CAP_SYS_ADMIN). Returns the Landlock version used, 0 where the kernel has
// none or refused a step; nothing is restricted then.
int restrict_file_system(const std::string& output_directory);

#endif
