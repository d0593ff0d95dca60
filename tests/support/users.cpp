/*
 * Checks what uid and gid 65534 can reach by switching a forked child to them, so the test process
 * keeps its own identity. Each child answers through its exit status, which the parent turns into
 * a message or a bool.
 */
#include "support/users.h"

#include "support/run_program.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

void become_unprivileged_user()
{
    // Groups and gid are set before the uid, since once the uid is no longer root the process
    // cannot change them.
    if (setgroups(0, nullptr) != 0 || setgid(unprivileged_user) != 0 || setuid(unprivileged_user) != 0) {
        _exit(could_not_switch);
    }
}

std::string unprivileged_user_blocked(const std::string& directory)
{
    const std::string binary = orvane_binary();
    const pid_t child = fork();
    if (child == 0) {
        become_unprivileged_user();
        // Exit 1 means the binary is not executable, 2 that the directory cannot be searched; 125
        // from a failed switch falls to the default case.
        _exit(access(binary.c_str(), X_OK) != 0 ? 1 : access(directory.c_str(), X_OK) != 0 ? 2 : 0);
    }
    int status = 0;
    // A failed fork or a child ended by a signal is reported as not started.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return "could not start a process to try it";
    }
    switch (WEXITSTATUS(status)) {
    case 0:
        return "";
    case 1:
        return "uid 65534 cannot execute " + binary;
    case 2:
        return "uid 65534 cannot reach the scratch directory " + directory;
    default:
        return "the test cannot switch to uid 65534";
    }
}

bool unprivileged_user_reaches(const std::string& directory)
{
    const pid_t child = fork();
    if (child == 0) {
        become_unprivileged_user();
        _exit(access(directory.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
