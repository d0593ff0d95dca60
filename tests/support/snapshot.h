#ifndef ORVANE_TESTS_SUPPORT_SNAPSHOT_H
#define ORVANE_TESTS_SUPPORT_SNAPSHOT_H

#include <map>
#include <string>
#include <vector>

// What lies under a directory, to hold a tree as a run left it against the
// tree as it must be.

// Every file, directory and link under root, by its path relative to root:
// the content of files, "<directory>" for directories, "<link to target>"
// for symbolic links (which are not followed).
using tree_snapshot = std::map<std::string, std::string>;
tree_snapshot snapshot(const std::string& root);

// The names whose entries differ between two snapshots, one a line, each
// after "gone: ", "changed: " or "created: ", or "" when they agree.
std::string snapshot_difference(const tree_snapshot& expected, const tree_snapshot& actual);

// The names a snapshot holds, in order.
std::vector<std::string> names_of(const tree_snapshot& snapshot);

#endif
