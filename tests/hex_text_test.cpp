// The loader's fast decoding paths must give exactly what hex_byte gives: the
// pair table, and every bulk decoding (pair at a time, SSE2, AVX2 where the
// processor has it).

#include "hex/hex_decode.h"
#include "hex/hex_text.h"
#include "hex/hex_text_avx2.h"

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

using text_decoding = long (*)(const char* text, std::size_t count, std::uint8_t* out);

struct decoding_path {
    const char* name;
    text_decoding decode; // may write into the slack
    text_decoding store;  // writes exactly count bytes, or none
};

long store_baseline(const char* text, std::size_t count, std::uint8_t* out)
{
    return store_hex_text(make_hex_store<baseline_hex_store>(), text, count, out);
}

std::vector<decoding_path> decoding_paths()
{
    std::vector<decoding_path> paths = {
        {"pairs", decode_hex_pairs, nullptr},
        {"baseline", decode_hex_text, store_baseline},
    };
#if ORVANE_HEX_TEXT_AVX2
    if (avx2_hex_text_chosen()) {
        paths.push_back({"AVX2", decode_hex_text_avx2, store_hex_text_avx2});
    }
#endif
    return paths;
}

const char hex_digits[] = "0123456789ABCDEFabcdef";
const char strangers[] = {'\n', '\0', ' ', ':', '@', 'G', 'g', '`', '/', '\x1A', '\x7F', '\x80', '\xC6', '\xFF'};

// Random hex text of count pairs followed by strangers in the read slack,
// which the steps may read and must ignore.
std::string text_with_slack(std::mt19937& random, std::size_t count)
{
    std::string text(2 * count, '0');
    for (char& c : text) {
        c = hex_digits[random() % (sizeof hex_digits - 1)];
    }
    for (std::size_t i = 0; i < hex_text_read_slack; ++i) {
        text.push_back(strangers[random() % sizeof strangers]);
    }
    return text;
}

long expected_sum(const std::string& text, std::size_t count)
{
    long sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += hex_byte(text.data() + 2 * i);
    }
    return sum & 0xFF;
}

// Every length around the steps of every path (16 and 32 bytes, the whole
// record of 255), with one character of each kind planted at every position:
// the bytes, the sum's low 8 bits and the verdict must match a decoding one
// pair at a time, and nothing may be written beyond the slack.
TEST(HexText, DecodesLikeHexByteAtEveryLengthAndPosition)
{
    for (const decoding_path& path : decoding_paths()) {
        std::mt19937 random(5);
        for (std::size_t count = 0; count <= 255; count = count < 100 ? count + 1 : count + 31) {
            const std::string text = text_with_slack(random, count);
            for (std::size_t position = 0; position <= 2 * count; ++position) {
                std::string planted = text;
                if (position < 2 * count) {
                    planted[position] = strangers[random() % sizeof strangers];
                }
                std::vector<std::uint8_t> out(count + hex_text_write_slack + 1, 0xEE);
                const long sum = path.decode(planted.data(), count, out.data());
                if (position < 2 * count) {
                    ASSERT_EQ(sum, -1) << path.name << ": count " << count << ", stranger at " << position;
                    continue;
                }
                ASSERT_EQ(sum, expected_sum(planted, count)) << path.name << ": count " << count;
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(out[i], hex_byte(planted.data() + 2 * i))
                        << path.name << ": count " << count << ", byte " << i;
                }
                ASSERT_EQ(out[count + hex_text_write_slack], 0xEE)
                    << path.name << ": count " << count << ": wrote past the slack";
            }
        }
    }
}

// What the loader stores straight into the image: exactly count bytes when
// every character is a digit, and not one byte otherwise, wherever the
// stranger stands (in the 32-byte record's case of its own too).
TEST(HexText, StoresAllBytesOrNone)
{
    for (const decoding_path& path : decoding_paths()) {
        if (path.store == nullptr) {
            continue;
        }
        std::mt19937 random(9);
        for (std::size_t count : {0, 1, 15, 16, 17, 31, 32, 33, 64, 100, 255}) {
            const std::string text = text_with_slack(random, count);
            for (std::size_t position = 0; position <= 2 * count; ++position) {
                std::string planted = text;
                if (position < 2 * count) {
                    planted[position] = strangers[random() % sizeof strangers];
                }
                std::vector<std::uint8_t> out(count + 1, 0xEE);
                const long sum = path.store(planted.data(), count, out.data());
                const std::string where = std::string(path.name) + ": count " + std::to_string(count) +
                                          ", stranger at " + std::to_string(position);
                ASSERT_EQ(out[count], 0xEE) << where << ": wrote past the bytes";
                if (position < 2 * count) {
                    ASSERT_EQ(sum, -1) << where;
                    ASSERT_EQ(out, std::vector<std::uint8_t>(count + 1, 0xEE)) << where << ": stored bytes";
                    continue;
                }
                ASSERT_EQ(sum, expected_sum(planted, count)) << where;
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(out[i], hex_byte(planted.data() + 2 * i)) << where << ", byte " << i;
                }
            }
        }
    }
}

// The test switch turns the AVX2 path off, and gives the choice back. On a
// processor without AVX2 the test shows as skipped, so a log tells that the
// vector path went untested there.
TEST(HexText, TheTestSwitchForcesThePathForEveryProcessor)
{
    const bool chosen = avx2_hex_text_chosen();
    allow_avx2_hex_text(false);
    EXPECT_FALSE(avx2_hex_text_chosen());
    allow_avx2_hex_text(true);
    EXPECT_EQ(avx2_hex_text_chosen(), chosen);
    if (!chosen) {
        GTEST_SKIP() << "no AVX2 path here: the tests ran the path for every processor only";
    }
}

} // namespace
