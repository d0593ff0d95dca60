#include "hex/hex_decode.h"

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

constexpr bool is_hex_digit(int code)
{
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'F') || (code >= 'a' && code <= 'f');
}

// Plain arrays in structs rather than std::array: the pair table's 65536
// entries are computed while compiling, and the compilers bound how many steps
// such a computation may take; every std::array subscript is a step of its own.
struct character_values {
    std::int16_t digit[256];
    std::uint16_t not_digit[256]; // hex_pair_not_digits or 0
};

constexpr character_values make_character_values()
{
    character_values values{};
    for (int code = 0; code < 256; ++code) {
        values.digit[code] = static_cast<std::int16_t>(digit_value(code));
        values.not_digit[code] = is_hex_digit(code) ? 0 : hex_pair_not_digits;
    }
    return values;
}

constexpr character_values characters = make_character_values();

constexpr hex_pair_values make_pair_table()
{
    hex_pair_values table{};
    for (unsigned index = 0; index < 65536; ++index) {
        table.of[index] = static_cast<std::uint16_t>(
            ((16 * characters.digit[index & 0xFFU] + characters.digit[index >> 8]) & 0xFF) |
            characters.not_digit[index & 0xFFU] | characters.not_digit[index >> 8]);
    }
    return table;
}

} // namespace

// In read-only data; only the pages that hold the pairs a file actually uses
// are ever touched.
constexpr hex_pair_values hex_pair_table = make_pair_table();

int hex_digit(char c)
{
    return characters.digit[static_cast<unsigned char>(c)];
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

long decode_hex_pairs(const char* text, std::size_t count, std::uint8_t* out)
{
    unsigned not_digits = 0;
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t entry = hex_pair_entry(text + 2 * i);
        not_digits |= entry;
        out[i] = static_cast<std::uint8_t>(entry);
        sum += out[i];
    }
    return (not_digits & hex_pair_not_digits) == 0 ? static_cast<long>(sum & 0xFFU) : -1;
}
