#include "hex/hex_decode.h"

#include <array>
#include <cstdint>

namespace {

// The value of one character as a digit: the character taken as a signed 8-bit
// number, a-z folded to A-Z, minus '0', and minus 7 more above '9' so that 'A'
// follows '9'. For hex digits of either case this is their value; every other
// byte gets a value too (the space -16, 'G' 16, byte 0xFF -49), which a record
// checksum then almost always rejects. Fields are decoded this way, rather than
// rejected, so that files other tools accept keep loading to the same image.
constexpr int digit_value(int code)
{
    const int signed_code = code < 128 ? code : code - 256;
    const int upper = (signed_code >= 'a' && signed_code <= 'z') ? signed_code - ('a' - 'A') : signed_code;
    const int value = upper - '0';
    return value > 9 ? value - 7 : value;
}

constexpr std::array<std::int16_t, 256> make_digit_table()
{
    std::array<std::int16_t, 256> table{};
    for (int code = 0; code < 256; ++code) {
        table[static_cast<std::size_t>(code)] = static_cast<std::int16_t>(digit_value(code));
    }
    return table;
}

constexpr std::array<std::int16_t, 256> digit_table = make_digit_table();

constexpr bool is_hex_digit(std::size_t code)
{
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'F') || (code >= 'a' && code <= 'f');
}

constexpr std::array<std::uint16_t, 65536> make_pair_table()
{
    std::array<std::uint16_t, 65536> table{};
    for (std::size_t first = 0; first < 256; ++first) {
        for (std::size_t second = 0; second < 256; ++second) {
            const auto value = static_cast<std::uint8_t>(16 * digit_table[first] + digit_table[second]);
            const bool digits = is_hex_digit(first) && is_hex_digit(second);
            table[first | second << 8] = static_cast<std::uint16_t>(value | (digits ? 0 : hex_pair_not_digits));
        }
    }
    return table;
}

} // namespace

// Computed when the program is compiled: it lies in read-only data, and only
// the pages that hold the pairs a file actually uses are ever touched.
constexpr std::array<std::uint16_t, 65536> hex_pair_table = make_pair_table();

int hex_digit(char c)
{
    return digit_table[static_cast<unsigned char>(c)];
}

// Two digits make the low 8 bits of 16*d0 + d1, four the low 16 bits of the
// same sum in base 16; the arithmetic is done in int and wraps when stored.
std::uint8_t hex_byte(const char* p)
{
    return static_cast<std::uint8_t>(16 * hex_digit(p[0]) + hex_digit(p[1]));
}

std::uint16_t hex_word(const char* p)
{
    return static_cast<std::uint16_t>(4096 * hex_digit(p[0]) + 256 * hex_digit(p[1]) + 16 * hex_digit(p[2]) +
                                      hex_digit(p[3]));
}
