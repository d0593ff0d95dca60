#ifndef ORVANE_TESTS_SUPPORT_SCRATCH_H
#define ORVANE_TESTS_SUPPORT_SCRATCH_H

#include <string>
#include <vector>

// A new empty directory under the system's temporary directory.
std::string make_scratch_directory();
void remove_tree(const std::string& path);

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> list_directory(const std::string& path);

#endif
