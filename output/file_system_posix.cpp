#include "output/file_system.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

const char path_separators[] = "/";

namespace {

// In a sticky directory that everyone may write, such as /tmp, any user can
// put a name, but only the owner of a name (or of the directory) can remove
// it. Linux follows a symbolic link there only for the link's owner or the
// directory's owner, and with fs.protected_regular opens an existing file
// there for creating only on the same terms; otherwise another user could
// plant a name that makes the caller write where that user chooses. The
// program follows links and replaces files itself, so it applies that rule
// itself, whether or not the system's switches are on. A directory that
// cannot be examined is treated as shared.
bool shared_directory_allows(const std::string& name, uid_t owner)
{
    if (owner == geteuid()) {
        return true;
    }
    struct stat directory {};
    if (stat(directory_of(name).c_str(), &directory) != 0) {
        return false;
    }
    constexpr mode_t shared = S_ISVTX | S_IWOTH;
    return (directory.st_mode & shared) != shared || directory.st_uid == owner;
}

} // namespace

// A signal the caller set to be ignored stays ignored: nohup ignores SIGHUP,
// and a shell ignores SIGINT and SIGQUIT for a script's background jobs, so
// that the run goes on; it then needs no cleaning up either.
void catch_termination_signals(void (*handler)(int))
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_IGN) {
            std::signal(signal_number, handler);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

// A chain of links is followed as the system follows one: up to 40 links,
// and a 41st makes it give up with ELOOP.
int follow_link(const std::string& name, std::string& target)
{
    constexpr int links_followed = 40;
    target = name;
    for (int link = 0;; ++link) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return 0;
        }
        if (link == links_followed) {
            return -1;
        }
        // A link the rule accepts can be replaced only by its owner or the
        // directory's owner, whose links it accepts as well: the link read
        // next is one it accepts too.
        if (!shared_directory_allows(target, status.st_uid)) {
            return -1;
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
        target = content[0] == '/' ? content : directory_of(target).append(content);
    }
}

long longest_file_name(const std::string& directory)
{
    return pathconf(directory.c_str(), _PC_NAME_MAX);
}

// Linux counts names in bytes, whatever characters they hold.
std::size_t file_name_length(const std::string& name)
{
    return name.size();
}

int find_output_to_replace(const std::string& name, struct stat& status)
{
    if (lstat(name.c_str(), &status) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    if (!S_ISREG(status.st_mode) || faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 ||
        !shared_directory_allows(name, status.st_uid)) {
        return -1;
    }
    return 1;
}

long process_number()
{
    return static_cast<long>(getpid());
}

// O_EXCL makes open fail with EEXIST where any name stands, a link to a file
// that does not exist among them.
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

// Only the access bits are kept. Set-ID bits on the earlier file may have
// been chosen by someone else, and on the caller's new file they would lend
// it the caller's privileges; the MIF is text, not a program, and needs none.
void keep_permissions(int descriptor, const struct stat& model)
{
    fchmod(descriptor, model.st_mode & 0777);
}

// rename replaces the target atomically: no moment without an output file.
// On Linux the calls are made directly, so that the kernel sees the very
// addresses given, which the system-call filter checks. aarch64 has only the
// *at forms.
int replace_file(const char* from, const char* to)
{
#if defined(__linux__) && defined(SYS_rename)
    return syscall(SYS_rename, from, to) == 0 ? 0 : -1;
#elif defined(__linux__)
    return syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to) == 0 ? 0 : -1;
#else
    return std::rename(from, to) == 0 ? 0 : -1;
#endif
}

int remove_file(const char* name)
{
#if defined(__linux__) && defined(SYS_unlink)
    return syscall(SYS_unlink, name) == 0 ? 0 : -1;
#elif defined(__linux__)
    return syscall(SYS_unlinkat, AT_FDCWD, name, 0) == 0 ? 0 : -1;
#else
    return unlink(name) == 0 ? 0 : -1;
#endif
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
