#ifndef ORVANE_TESTS_SUPPORT_SCRATCH_H
#define ORVANE_TESTS_SUPPORT_SCRATCH_H

#include "image/memory_image.h"

#include <cstdint>
#include <map>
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

// Every file, directory and link under root, by its path relative to root:
// the content of files, "<directory>" for directories, "<link to target>"
// for symbolic links (which are not followed).
std::map<std::string, std::string> snapshot(const std::string& root);

// One Intel HEX record with a correct checksum, without a line end.
std::string hex_record(unsigned address, unsigned type, const std::vector<std::uint8_t>& data);

// The MIF text an image must give, formatted here independently of the writer.
std::string expected_mif(const memory_image& image);

#endif
