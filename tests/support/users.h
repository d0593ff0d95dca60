#ifndef ORVANE_TESTS_SUPPORT_USERS_H
#define ORVANE_TESTS_SUPPORT_USERS_H

#include <string>
#include <sys/types.h>

// The kernel stores any number as an owner; no account needs to exist.
constexpr uid_t unprivileged_user = 65534; // nobody, and its group nogroup

// Child status of a process that could not become the unprivileged user.
constexpr int could_not_switch = 125;

// Makes the calling process the unprivileged user, without supplementary
// groups; ends it with could_not_switch where that fails. For a child after
// fork: the tests run as root, and a process that is not root cannot return.
void become_unprivileged_user();

// Why the unprivileged user cannot run the binary under test in directory,
// or "" when it can.
std::string unprivileged_user_blocked(const std::string& directory);

// Whether the unprivileged user can reach directory: a source tree under
// /root, say, may hold the binary, but a scratch directory is reachable.
bool unprivileged_user_reaches(const std::string& directory);

#endif
