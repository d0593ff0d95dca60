#include "output/file_system.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <windows.h>

// Drive-relative names such as C:prog.mif have their directory before the colon.
const char path_separators[] = "\\/:";

// Windows has no hangup, quit, broken-pipe or file-size signals.
void catch_termination_signals(void (*handler)(int))
{
    for (const int signal_number : {SIGINT, SIGTERM}) {
        std::signal(signal_number, handler);
    }
}

// Opening a link for writing reaches its target, but the links a Windows user
// meets are shortcuts and junctions, which are files or directories of their
// own; the name is used as it is.
int follow_link(const std::string& name, std::string& target)
{
    target = name;
    return 0;
}

// Windows has no sticky directories, and the name was not followed through
// links (see follow_link): a file the caller may write there is replaced.
int find_output_to_replace(const std::string& name, struct stat& status)
{
    if (stat(name.c_str(), &status) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    return S_ISREG(status.st_mode) && access(name.c_str(), W_OK) == 0 ? 1 : -1;
}

// NTFS, FAT with long names, exFAT and ReFS all allow 255 UTF-16 code units.
long longest_file_name(const std::string&)
{
    return 255;
}

// Names arrive in the process's code page (UTF-8, set by the manifest; the
// system's legacy code page on Windows before 10 1903), and the system turns
// them into UTF-16 to look them up.
std::size_t file_name_length(const std::string& name)
{
    if (name.size() > static_cast<std::size_t>(INT_MAX)) {
        return name.size(); // longer than any path in either count
    }
    const int units = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    return name.empty() || units > 0 ? static_cast<std::size_t>(units) : name.size();
}

long process_number()
{
    return static_cast<long>(getpid());
}

// The descriptor is opened in text mode, the default, as the stream on it is.
int create_new_file(const std::string& name)
{
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
}

std::FILE* open_text_stream(int descriptor)
{
    return fdopen(descriptor, "w");
}

void close_file(int descriptor)
{
    close(descriptor);
}

// A read-only output is refused before anything is written, and there are no
// other permission bits that a new file would lose.
void keep_permissions(int, const struct stat&) {}

// rename refuses a target that exists here; this replaces it in one step.
int replace_file(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

int remove_file(const char* name)
{
    return unlink(name) == 0 ? 0 : -1;
}

// stat gives every file the index 0; the volume serial number and the file
// index of an open handle tell files apart.
int identify_file(const std::string& name, file_identity& identity)
{
    const HANDLE handle = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (!known) {
        return -1;
    }
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return 0;
}
