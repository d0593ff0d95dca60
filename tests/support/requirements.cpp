/*
 * Decides each need by trying it directly: opening a pseudo-terminal, checking the effective uid,
 * or searching PATH. A failure becomes an unmet_need whose reason names the problem and whose
 * required flag comes from ORVANE_TEST_REQUIRE. A met need gives an empty reason, which the test
 * macro treats as nothing to do.
 */
#include "support/requirements.h"

#include "support/run_program.h"
#include "support/users.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether ORVANE_TEST_REQUIRE names the need, or all.
bool required_here(const std::string& name)
{
    const char* listed = std::getenv("ORVANE_TEST_REQUIRE");
    if (listed == nullptr) {
        return false;
    }
    std::string word;
    // Words end at a space, a comma or the final NUL and are matched whole. So "root,strace"
    // matches both needs, "roots" matches neither, and an empty word between separators matches
    // nothing.
    for (const char* c = listed;; ++c) {
        if (*c == '\0' || *c == ' ' || *c == ',') {
            if (word == name || word == "all") {
                return true;
            }
            word.clear();
            if (*c == '\0') {
                return false;
            }
        } else {
            word += *c;
        }
    }
}

unmet_need unmet(const std::string& name, const std::string& reason)
{
    // An empty reason means the need is met, so the environment is not consulted.
    if (reason.empty()) {
        return {};
    }
    const bool required = required_here(name);
    // Only required needs carry the note, so a failure tells why the test did not skip.
    return {reason + (required ? " (ORVANE_TEST_REQUIRE names " + name + ")" : ""), required};
}

// Why no pseudo-terminal can be opened, or "".
std::string terminal_missing()
{
    // Runs the whole pseudo-terminal sequence up to opening the slave side, since each step can
    // fail separately in a container. Both descriptors are closed before returning.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        return std::string("posix_openpt failed: ") + std::strerror(errno);
    }
    std::string missing;
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        missing = std::string("grantpt or unlockpt failed: ") + std::strerror(errno);
    } else if (const char* name = ptsname(master); name == nullptr) {
        missing = "ptsname failed";
    } else if (const int terminal = open(name, O_RDWR | O_NOCTTY); terminal < 0) {
        missing = std::string("cannot open ") + name + ": " + std::strerror(errno);
    } else {
        close(terminal);
    }
    close(master);
    return missing;
}

} // namespace

unmet_need need_terminal()
{
    const std::string missing = terminal_missing();
    return unmet("terminal", missing.empty() ? ""
                                             : "needs a terminal: " + missing +
                                                   "; a container needs /dev/pts mounted (devpts)");
}

unmet_need need_root(const std::string& purpose)
{
    return unmet("root", geteuid() == 0 ? "" : "needs root " + purpose + "; run the tests as root");
}

unmet_need need_unprivileged_user(const std::string& directory)
{
    // Switching to uid 65534 needs root, so without root the need fails before the user is
    // checked.
    if (geteuid() != 0) {
        return unmet("uid-65534", "needs root to run the program as uid 65534; run the tests as root");
    }
    const std::string blocked = unprivileged_user_blocked(directory);
    return unmet("uid-65534", blocked.empty() ? "" : "needs uid 65534 to run the program: " + blocked);
}

unmet_need need_strace(const std::string& purpose)
{
    // An empty path means no directory on PATH holds an executable strace.
    return unmet("strace", program_on_path("strace").empty()
                               ? "needs strace, which is not on PATH (Debian package strace): " + purpose
                               : "");
}
