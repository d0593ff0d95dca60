#include "hex/hex_decode.h"

#include <gtest/gtest.h>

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

} // namespace
