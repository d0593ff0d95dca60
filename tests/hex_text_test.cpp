// The loader's fast decoding paths must give exactly what hex_byte gives.

#include "hex/hex_decode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(HexPairTable, AgreesWithHexByteForEveryPair)
{
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
            const std::uint16_t entry = hex_pair_entry(pair);
            ASSERT_EQ(entry & 0xFFU, hex_byte(pair)) << "characters " << first << ", " << second;
            const bool digits = std::isxdigit(first) != 0 && std::isxdigit(second) != 0;
            ASSERT_EQ((entry & hex_pair_not_digits) == 0, digits) << "characters " << first << ", " << second;
        }
    }
}

// Every length around the 32-character steps, with one character of each
// kind planted at every position, and strangers in the slack past the text
// that the steps may read: the bytes, the sum's low 8 bits and the verdict
// must match a decoding one pair at a time, and nothing may be written beyond
// the slack.
TEST(HexText, DecodesLikeHexByteAtEveryLengthAndPosition)
{
    std::mt19937 random(5);
    const char digits[] = "0123456789ABCDEFabcdef";
    const char strangers[] = {'\n', '\0', ' ', ':', '@', 'G', 'g', '`', '/', '\x1A', '\x7F', '\x80', '\xC6', '\xFF'};
    for (std::size_t count = 0; count <= 72; ++count) {
        std::string text(2 * count, '0');
        for (char& c : text) {
            c = digits[random() % (sizeof digits - 1)];
        }
        for (std::size_t position = 0; position <= text.size(); ++position) {
            std::string planted = text;
            if (position < text.size()) {
                planted[position] = strangers[random() % sizeof strangers];
            }
            for (std::size_t i = 0; i < hex_text_read_slack; ++i) {
                planted.push_back(strangers[random() % sizeof strangers]);
            }
            std::vector<std::uint8_t> out(count + hex_text_write_slack + 1, 0xEE);
            const long sum = decode_hex_text(planted.data(), count, out.data());
            long expected_sum = 0;
            for (std::size_t i = 0; i < count; ++i) {
                expected_sum += hex_byte(planted.data() + 2 * i);
            }
            if (position < text.size()) {
                EXPECT_EQ(sum, -1) << "count " << count << ", stranger at " << position;
                continue;
            }
            ASSERT_EQ(sum, expected_sum & 0xFF) << "count " << count;
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(out[i], hex_byte(planted.data() + 2 * i)) << "count " << count << ", byte " << i;
            }
            EXPECT_EQ(out[count + hex_text_write_slack], 0xEE) << "count " << count << ": wrote past the slack";
        }
    }
}

} // namespace
