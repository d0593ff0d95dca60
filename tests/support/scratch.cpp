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
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orvane-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

void remove_tree(const std::string& path)
{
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
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> list_directory(const std::string& path)
{
    std::vector<std::string> names;
    DIR* directory = opendir(path.c_str());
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

namespace {

std::string link_target(const char* path)
{
    char target[4096];
    const ssize_t length = readlink(path, target, sizeof target);
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

} // namespace

std::map<std::string, std::string> snapshot(const std::string& root)
{
    static std::map<std::string, std::string>* collected;
    static std::size_t root_length;
    std::map<std::string, std::string> entries;
    collected = &entries;
    root_length = root.size() + 1;
    nftw(
        root.c_str(),
        [](const char* path, const struct stat* status, int, struct FTW* where) {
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

std::string hex_record(unsigned address, unsigned type, const std::vector<std::uint8_t>& data)
{
    std::vector<unsigned> bytes{static_cast<unsigned>(data.size()), (address >> 8) & 0xFFU, address & 0xFFU, type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const unsigned byte : bytes) {
        sum += byte;
    }
    bytes.push_back((0x100U - (sum & 0xFFU)) & 0xFFU);
    std::string record = ":";
    char digits[3];
    for (const unsigned byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        record += digits;
    }
    return record;
}

std::string expected_mif(const memory_image& image)
{
    std::string text = "DEPTH = 16384;\nWIDTH = 8;\nADDRESS_RADIX = HEX;\nDATA_RADIX = HEX;\nCONTENT\nBEGIN\n\n";
    char group[8];
    for (std::size_t line = 0; line < image_size; line += 16) {
        std::snprintf(group, sizeof group, "%04X:", static_cast<unsigned>(line));
        text += group;
        for (std::size_t i = line; i < line + 16; ++i) {
            std::snprintf(group, sizeof group, " %02X", image[i]);
            text += group;
        }
        text += ";\n";
    }
    return text + "END\n";
}
