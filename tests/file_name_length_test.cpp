// Names are as long as the file system counts them: Linux counts bytes, and
// Windows (NTFS and the others) counts UTF-16 code units, so a name of 255
// Chinese characters fits there although it takes 765 bytes in UTF-8. Under
// Wine the Linux file system below holds at most 255 bytes, so the Windows
// count is tested here, in the Windows build's own tests, and not by
// creating such a file.

#include "output/file_system.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST(FileNameLength, CountsWhatTheFileSystemCounts)
{
    const struct {
        std::string name;
        std::size_t bytes;
        std::size_t utf16_units;
    } cases[] = {
        {"prog.mif", 8, 8},
        {"程序.mif", 10, 6},
        {"Łódź.mif", 11, 8},
        {"🚀 boot.mif", 13, 11}, // outside the Basic Multilingual Plane: a surrogate pair
        {"项目 ü\\程序.mif", 20, 11},
        {repeated("字", 255), 765, 255},
        {repeated("🚀", 128), 512, 256},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(file_name_length(c.name), c.utf16_units) << c.name;
#else
        EXPECT_EQ(file_name_length(c.name), c.bytes) << c.name;
#endif
    }
}

} // namespace
