/*
 * Helpers for tests that work on real files: a fresh directory under TMPDIR, a depth-first removal
 * of a whole tree, whole-file binary reads and writes, and a sorted directory listing. Failures
 * show only as an empty or false result, except in make_scratch_directory, which aborts.
 */
#include "support/scratch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

std::string make_scratch_directory()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp fills in the six X's in place, so the string is the created path; an empty TMPDIR
    // counts as unset.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orvane-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

void remove_tree(const std::string& path)
{
    // FTW_DEPTH hands over a directory's contents before the directory, so each directory is empty
    // when removed; FTW_PHYS removes links, not their targets. A nonzero return from remove stops
    // the walk there.
    nftw(
        path.c_str(),
        [](const char* name, const struct stat*, int, struct FTW*) { return std::remove(name); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void write_file(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as "".
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path)
{
    struct stat status {};
    // lstat, so a dangling symbolic link still counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> list_directory(const std::string& path)
{
    std::vector<std::string> names;
    DIR* directory = opendir(path.c_str());
    // A directory that cannot be opened lists as empty.
    if (directory == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}
