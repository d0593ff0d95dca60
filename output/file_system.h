#ifndef ORVANE_OUTPUT_FILE_SYSTEM_H
#define ORVANE_OUTPUT_FILE_SYSTEM_H

#include <cstdio>
#include <string>
#include <sys/stat.h>

// The few services of the operating system that replacing the output safely
// needs beyond standard C++. Each platform has its own implementation
// (file_system_posix.cpp, file_system_windows.cpp); the build picks one.

// The characters after which a path's last component starts.
extern const char path_separators[];

// Where the last component of name starts: just after its last separator, or
// at 0 for a bare name.
inline std::size_t last_component_start(const std::string& name)
{
    const std::size_t separator = name.find_last_of(path_separators);
    return separator == std::string::npos ? 0 : separator + 1;
}

// The directory that holds name, as a path to which a file name can be
// appended: name up to and including its last separator, and "./" for a bare
// name, which lies in the working directory.
inline std::string directory_of(const std::string& name)
{
    const std::size_t start = last_component_start(name);
    return start == 0 ? std::string("./") : name.substr(0, start);
}

// Has handler called when the process is asked to end (an interrupt, a
// termination request and, where they exist, hangup, quit and a broken pipe),
// unless the caller had the signal ignored.
// Where a file-size limit exists, exceeding it makes the write fail instead of
// killing the process, so the failure is reported like any other.
void catch_termination_signals(void (*handler)(int));

// Sets target to the file that name denotes when it is a symbolic link, even
// one whose target does not exist yet (opening it for writing would create
// that); otherwise to name. Returns -1 where opening name would fail for its
// links (a loop), and where the system would not follow one of them for the
// caller: in a sticky directory that everyone may write, such as /tmp, only
// the caller's own links and those of the directory's owner are followed.
int follow_link(const std::string& name, std::string& target);

// Looks at what stands at name, an output about to be replaced, without
// following a link. Returns 1 and its status when it is a file the caller may
// replace, 0 when nothing is there, and -1 for anything else: not a regular
// file (a link put there since the name was followed is one), not writable,
// or, in a sticky directory that everyone may write, another user's file.
int find_output_to_replace(const std::string& name, struct stat& status);

// The longest name a file in directory may have, or -1 when the system does
// not tell.
long longest_file_name(const std::string& directory);

// The length of a name or path as the file system counts it, in the unit of
// longest_file_name and PATH_MAX: bytes on Linux, UTF-16 code units on
// Windows, where 程序.mif is 6 long and an emoji counts 2.
std::size_t file_name_length(const std::string& name);

// This process's number, which no other process running now has.
long process_number();

// Creates name as a new, empty file and opens it for writing, with 0666 less
// the umask as its permission bits. Whatever already stands at name, a file or
// a link, is neither opened nor followed. Returns the descriptor, or -1 with
// errno EEXIST where something stands at name and another errno on any other
// failure.
int create_new_file(const std::string& name);

// A text stream that writes to descriptor and closes it when it is closed, or
// null on failure, which leaves descriptor open.
std::FILE* open_text_stream(int descriptor);

// Closes descriptor, which nothing may use after.
void close_file(int descriptor);

// Gives the file open as descriptor the permission bits of model, so that a
// replaced output keeps the access it had. Set-user-ID, set-group-ID and
// sticky bits are not carried over: the new file holds text.
void keep_permissions(int descriptor, const struct stat& model);

// Puts the file from in the place of to, replacing a file that is there.
// Returns -1 on failure. Both names are used at the addresses given, which
// on Linux must be the pinned ones (pin_names): a confined run may rename no
// others.
int replace_file(const char* from, const char* to);

// Removes the file name, at the address given, as replace_file uses it.
// Safe in a signal handler. Returns -1 on failure.
int remove_file(const char* name);

// What tells one file from every other, whatever path names it.
struct file_identity {
    unsigned long long volume;
    unsigned long long index;
};

// Returns -1 when name does not exist or cannot be examined.
int identify_file(const std::string& name, file_identity& identity);

#endif
