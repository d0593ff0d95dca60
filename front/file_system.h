#ifndef ORVANE_FRONT_FILE_SYSTEM_H
#define ORVANE_FRONT_FILE_SYSTEM_H

#include <string>
#include <sys/stat.h>

// The few services of the operating system that replacing the output safely
// needs beyond standard C++. Each platform has its own implementation
// (file_system_posix.cpp, file_system_windows.cpp); the build picks one.

// The characters after which a path's last component starts.
extern const char path_separators[];

// Has handler called when the process is asked to end (an interrupt, a
// termination request and, where they exist, hangup, quit and a broken pipe).
// Where a file-size limit exists, exceeding it makes the write fail instead of
// killing the process, so the failure is reported like any other.
void catch_termination_signals(void (*handler)(int));

// The file that name denotes when it is a symbolic link; otherwise name.
std::string follow_link(const std::string& name);

// The longest name a file in directory (empty: the current one) may have, or
// -1 when the system does not tell.
long longest_file_name(const std::string& directory);

// Gives the file open as descriptor the permission bits of model, so that a
// replaced output keeps the access it had.
void keep_permissions(int descriptor, const struct stat& model);

// Puts the file from in the place of to, replacing a file that is there.
// Returns -1 on failure.
int replace_file(const std::string& from, const std::string& to);

// What tells one file from every other, whatever path names it.
struct file_identity {
    unsigned long long volume;
    unsigned long long index;
};

// Returns -1 when name does not exist or cannot be examined.
int identify_file(const std::string& name, file_identity& identity);

#endif
