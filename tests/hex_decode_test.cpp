#include "hex/hex_decode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct digit_case {
    int code;
    int value;
};

// Every class of character the decoder meets, with the value it must give.
TEST(HexDigit, GivesEveryCharacterItsDigitValue)
{
    const digit_case cases[] = {
        {'0', 0},   {'9', 9},   {'A', 10},  {'F', 15},  {'a', 10},  {'f', 15},  {':', 3},    {'@', 9},
        {'G', 16},  {'Z', 35},  {'g', 16},  {'z', 35},  {'[', 36},  {'`', 41},  {'{', 68},   {127, 72},
        {' ', -16}, {'\r', -35}, {'\n', -38}, {0, -48},  {'/', -1},  {128, -176}, {0xFF, -49}, {0x1A, -22},
    };
    for (const digit_case& c : cases) {
        EXPECT_EQ(hex_digit(static_cast<char>(c.code)), c.value) << "character code " << c.code;
    }
}

TEST(HexDigit, AgreesWithTheArithmeticRuleForAllBytes)
{
    for (int code = 0; code < 256; ++code) {
        int value = (code < 128 ? code : code - 256);
        if (value >= 'a' && value <= 'z') {
            value -= 32;
        }
        value -= 48;
        if (value > 9) {
            value -= 7;
        }
        EXPECT_EQ(hex_digit(static_cast<char>(code)), value) << "character code " << code;
    }
}

TEST(HexFields, DecodeBytesAndWordsOfEitherCase)
{
    EXPECT_EQ(hex_byte("00"), 0x00);
    EXPECT_EQ(hex_byte("7f"), 0x7F);
    EXPECT_EQ(hex_byte("Ab"), 0xAB);
    EXPECT_EQ(hex_byte("FF"), 0xFF);
    EXPECT_EQ(hex_word("0000"), 0x0000);
    EXPECT_EQ(hex_word("3fFf"), 0x3FFF);
    EXPECT_EQ(hex_word("FFFF"), 0xFFFF);
}

TEST(HexFields, WrapNonHexCharactersToTheLowBits)
{
    // 16 * -16 + 0 = -256, low 8 bits 0x00; 16 * 35 + 35 = 595, low 8 bits 0x53.
    EXPECT_EQ(hex_byte(" 0"), 0x00);
    EXPECT_EQ(hex_byte("ZZ"), 0x53);
    // 4096 * -16 + 256 + 2*16 + 3 = -65245, low 16 bits 0x0123.
    EXPECT_EQ(hex_word(" 123"), 0x0123);
    const char high_bytes[] = {'\xFF', '\x80', 0};
    EXPECT_EQ(hex_byte(high_bytes), static_cast<std::uint8_t>(16 * -49 - 176));
}

// decode_hex_bytes against a plain reference: a character is a digit when it
// is one of 0-9, A-F, a-f, and a pair's byte is what hex_byte gives.
bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

struct reference_decoding {
    std::vector<std::uint8_t> bytes;
    std::uint8_t sum;
    bool all_digits;
};

reference_decoding decode_by_reference(const std::string& text, std::size_t count)
{
    reference_decoding result{{}, 0, true};
    for (std::size_t i = 0; i < count; ++i) {
        result.bytes.push_back(hex_byte(text.data() + 2 * i));
        result.sum = static_cast<std::uint8_t>(result.sum + result.bytes.back());
        result.all_digits = result.all_digits && is_hex_digit(text[2 * i]) && is_hex_digit(text[2 * i + 1]);
    }
    return result;
}

// Characters that are not hex digits, each a kind a careless check lets
// through: '@' and '`' lie just below 'A' and 'a' (wrapping byte arithmetic
// takes them for digits), '/' and ':' just around '0'-'9', 'G' and 'g' just
// above 'F' and 'f', bytes above 127 are negative as signed characters.
const char strangers[] = {'@', '`', '/', ':', 'G', 'g', ' ', '\x00', '\x7F', '\x80', '\xFF'};

// Those, and what else a record's text may hold: a line feed, the end-of-file
// byte 0x1A, a byte of a UTF-8 sequence.
const char all_strangers[] = {'@',    '`',    '/',    ':',    'G',    'g',    ' ',
                              '\x00', '\x7F', '\x80', '\xFF', '\n',   '\x1A', '\xC6'};

// count pairs of random hex digits of either case, then the read slack full
// of strangers, which the decoding may read and must ignore.
std::string hex_text_with_slack(std::mt19937& random, std::size_t count)
{
    static const char digits[] = "0123456789ABCDEFabcdef";
    std::string text(2 * count, '0');
    for (char& c : text) {
        c = digits[random() % (sizeof digits - 1)];
    }
    for (std::size_t i = 0; i < hex_read_slack; ++i) {
        text.push_back(all_strangers[random() % sizeof all_strangers]);
    }
    return text;
}

// Decodes text and holds the result to the reference: the verdict always, the
// bytes and the sum where the text is all digits, and nothing written past
// the write slack.
void expect_reference_result(const std::string& text, std::size_t count, const std::string& where)
{
    std::vector<std::uint8_t> out(count + hex_write_slack + 1, 0xEE);
    const hex_bytes_sum decoded = decode_hex_bytes(text.data(), count, out.data());
    const reference_decoding expected = decode_by_reference(text, count);
    ASSERT_EQ(decoded.all_digits, expected.all_digits) << where;
    ASSERT_EQ(out.back(), 0xEE) << where << ": wrote past the slack";
    if (expected.all_digits) {
        ASSERT_EQ(decoded.sum, expected.sum) << where;
        ASSERT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<long>(count)), expected.bytes)
            << where;
    }
}

// Every stranger in the first and in the second character of the first,
// a middle and the last pair of fields of 1, 16, 31, 32 and 255 bytes (a
// whole step, one short of it, two steps, the longest data field).
TEST(DecodeHexBytes, RejectsEveryKindOfNonDigitWhereverItStands)
{
    std::mt19937 random(13);
    for (const std::size_t count : {1, 16, 31, 32, 255}) {
        const std::string text = hex_text_with_slack(random, count);
        expect_reference_result(text, count, "count " + std::to_string(count) + ", all digits");
        for (const std::size_t pair : {std::size_t{0}, count / 2, count - 1}) {
            for (const std::size_t character : {0, 1}) {
                for (const char stranger : strangers) {
                    std::string planted = text;
                    planted[2 * pair + character] = stranger;
                    const std::string where = "count " + std::to_string(count) + ", pair " + std::to_string(pair) +
                                              ", character " + std::to_string(character) + ", code " +
                                              std::to_string(static_cast<unsigned char>(stranger));
                    ASSERT_FALSE(decode_by_reference(planted, count).all_digits) << where;
                    expect_reference_result(planted, count, where);
                }
            }
        }
    }
}

// Every length up to the longest a record has (its count, address, type, 255
// data bytes and checksum), with a stranger at every position in turn.
TEST(DecodeHexBytes, AgreesWithTheReferenceAtEveryLengthAndPosition)
{
    std::mt19937 random(5);
    for (std::size_t count = 0; count <= hex_max_bytes; count = count < 100 ? count + 1 : count + 31) {
        const std::string text = hex_text_with_slack(random, count);
        for (std::size_t position = 0; position <= 2 * count; ++position) {
            std::string planted = text;
            if (position < 2 * count) {
                planted[position] = all_strangers[random() % sizeof all_strangers];
            }
            expect_reference_result(planted, count,
                                    "count " + std::to_string(count) + ", stranger at " + std::to_string(position));
        }
    }
    expect_reference_result(hex_text_with_slack(random, hex_max_bytes), hex_max_bytes, "the longest record");
}

// Every pair of bytes as a one-byte field.
TEST(DecodeHexBytes, AgreesWithTheReferenceForEveryPairOfCharacters)
{
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            std::string text = {static_cast<char>(first), static_cast<char>(second)};
            text.append(hex_read_slack, 'x');
            expect_reference_result(text, 1, "characters " + std::to_string(first) + ", " + std::to_string(second));
        }
    }
}

} // namespace
