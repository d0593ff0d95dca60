#include "front/file_system.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <unistd.h>

const char path_separators[] = "/";

void catch_termination_signals(void (*handler)(int))
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        std::signal(signal_number, handler);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

// A chain of links is followed as the system follows one, up to the number
// of links it follows before it gives up with ELOOP.
int follow_link(const std::string& name, std::string& target)
{
    constexpr int links_followed = 40;
    target = name;
    for (int link = 0; link < links_followed; ++link) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return 0;
        }
        // Some file systems give a link a size of 0; PATH_MAX covers those.
        const std::size_t size = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : PATH_MAX;
        std::string content(size + 1, '\0');
        const ssize_t length = readlink(target.c_str(), content.data(), content.size());
        if (length < 0 || static_cast<std::size_t>(length) >= content.size()) {
            return -1; // gone or changed while it was read
        }
        content.resize(static_cast<std::size_t>(length));
        // A relative link is relative to the directory that holds it.
        const std::size_t slash = target.rfind('/');
        target = content[0] == '/' || slash == std::string::npos ? content : target.substr(0, slash + 1).append(content);
    }
    return -1;
}

long longest_file_name(const std::string& directory)
{
    return pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
}

void keep_permissions(int descriptor, const struct stat& model)
{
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
