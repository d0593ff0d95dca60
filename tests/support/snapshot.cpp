/*
 * snapshot walks a tree with nftw and records each entry below the root by its relative path.
 * nftw's callback cannot capture, so it reaches the map and the prefix length through two function
 * statics set before each walk; two walks may not run at once. snapshot_difference compares two
 * maps by name, and names_of gives their keys in sorted order.
 */
#include "support/snapshot.h"

#include "support/scratch.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string link_target(const char* path)
{
    char target[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length; a
    // failed read gives "".
    const ssize_t length = readlink(path, target, sizeof target);
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

} // namespace

tree_snapshot snapshot(const std::string& root)
{
    static tree_snapshot* collected;
    static std::size_t root_length;
    tree_snapshot entries;
    collected = &entries;
    // The extra one skips the slash after the root: root "/tmp/a" (6 characters) and path
    // "/tmp/a/x" give substr(7), which is "x".
    root_length = root.size() + 1;
    nftw(
        root.c_str(),
        [](const char* path, const struct stat* status, int, struct FTW* where) {
            // Level 0 is the root itself, which is left out.
            if (where->level > 0) {
                const std::string relative = std::string(path).substr(root_length);
                (*collected)[relative] = S_ISDIR(status->st_mode)   ? "<directory>"
                                         : S_ISLNK(status->st_mode) ? "<link to " + link_target(path) + ">"
                                                                    : read_file(path);
            }
            return 0;
        },
        16, FTW_PHYS);
    return entries;
}

std::string snapshot_difference(const tree_snapshot& expected, const tree_snapshot& actual)
{
    std::string found;
    for (const auto& [name, entry] : expected) {
        const auto now = actual.find(name);
        // Lines for expected's names come first, in sorted order, then the created ones in
        // actual's order.
        found += now == actual.end() ? "gone: " + name + "\n" : now->second != entry ? "changed: " + name + "\n" : "";
    }
    for (const auto& [name, entry] : actual) {
        found += expected.count(name) == 0 ? "created: " + name + "\n" : "";
    }
    return found;
}

std::vector<std::string> names_of(const tree_snapshot& snapshot)
{
    std::vector<std::string> names;
    for (const auto& entry : snapshot) {
        names.push_back(entry.first);
    }
    return names;
}
