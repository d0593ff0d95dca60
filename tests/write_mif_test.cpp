/*
 * Checks write_mif's text against expected_mif and against literal lines of it. mif_text writes
 * into a temporary file and reads the text back, and line_starting picks out one address line, so
 * tests can compare the whole MIF, one line or its tail. The last test expects -1 from a stream
 * that takes no bytes.
 */
#include "mif/write_mif.h"
#include "support/reference_text.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string mif_text(const memory_image& image)
{
    std::FILE* stream = std::tmpfile();
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(write_mif(stream, image), 0);
    // After writing, the stream's position equals the text's length, so ftell sizes the buffer
    // before rewind moves back to the start.
    std::string text(static_cast<std::size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), stream), text.size());
    std::fclose(stream);
    return text;
}

std::string line_starting(const std::string& text, const std::string& start)
{
    // Searching for the newline before start matches only at the beginning of a line; a line that
    // is not there gives an empty string.
    const std::size_t at = text.find("\n" + start);
    return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(WriteMif, WritesAnEmptyImageAsHeaderZeroLinesAndEnd)
{
    const std::string text = mif_text(memory_image{});
    EXPECT_EQ(text, expected_mif(memory_image{}));
    EXPECT_EQ(text.rfind("DEPTH = 16384;\nWIDTH = 8;\nADDRESS_RADIX = HEX;\nDATA_RADIX = HEX;\nCONTENT\nBEGIN\n\n0000:", 0),
              0U);
    EXPECT_EQ(line_starting(text, "0010:"), "0010: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00;");
    EXPECT_EQ(text.substr(text.size() - 4), "END\n");
}

TEST(WriteMif, WritesEveryByteInItsPlace)
{
    memory_image image{};
    for (std::size_t i = 0; i < image_size; ++i) {
        // Values change within each 256-location block and between blocks, so a byte written to
        // the wrong place shows up.
        image[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 8));
    }
    EXPECT_EQ(mif_text(image), expected_mif(image));
}

TEST(WriteMif, PlacesSingleBytesAtTheirGroup)
{
    memory_image image{};
    // 0x0012 is the third byte of the 0010 line, and 0x3FFF is the last byte of the last line.
    image[0x0012] = 0xAB;
    image[0x3FFF] = 0x0C;
    const std::string text = mif_text(image);
    EXPECT_EQ(line_starting(text, "0010:"), "0010: 00 00 AB 00 00 00 00 00 00 00 00 00 00 00 00 00;");
    EXPECT_EQ(line_starting(text, "3FF0:"), "3FF0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0C;");
    EXPECT_EQ(text.substr(text.size() - 9), " 0C;\nEND\n");
}

TEST(WriteMif, ReportsAStreamThatRefusesTheText)
{
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // The text is far larger than the stream's buffer, so the write itself fails.
    EXPECT_EQ(write_mif(full, memory_image{}), -1);
    std::fclose(full);
}

} // namespace
