/*
 * POSIX versions of the services in file_system.h, each a thin wrapper over one or two system
 * calls.
 */
#include "front/file_system.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

const char path_separators[] = "/";

void catch_termination_signals(void (*handler)(int))
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        std::signal(signal_number, handler);
    }
    // Ignoring SIGXFSZ makes a write past the file-size limit fail with EFBIG instead of killing
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string follow_link(const std::string& name)
{
    struct stat status {};
    // lstat, not stat: stat follows the link, so S_ISLNK would never hold; a name that cannot be
    // examined comes back unchanged.
    if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return name;
    }
    // With a null buffer realpath allocates the absolute, fully resolved path, freed below; a
    // dangling link leaves name as it was.
    char* resolved = realpath(name.c_str(), nullptr);
    if (resolved == nullptr) {
        return name;
    }
    std::string target(resolved);
    std::free(resolved);
    return target;
}

long longest_file_name(const std::string& directory)
{
    // pathconf gives -1 both when there is no limit and on error; an empty directory is asked as
    // ".".
    return pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
}

void keep_permissions(int descriptor, const struct stat& model)
{
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type;
    // an fchmod failure is ignored.
    fchmod(descriptor, model.st_mode & 07777);
}

// rename replaces the target atomically: no moment without an output file.
int replace_file(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int identify_file(const std::string& name, file_identity& identity)
{
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) {
        return -1;
    }
    identity.volume = static_cast<unsigned long long>(status.st_dev);
    identity.index = static_cast<unsigned long long>(status.st_ino);
    return 0;
}
