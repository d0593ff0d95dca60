#ifndef ORVANE_HEX_HEX_DECODE_H
#define ORVANE_HEX_HEX_DECODE_H

#include <array>
#include <cstdint>

// Decoding of the hexadecimal fields of a record. No character is rejected:
// every byte has a digit value, and only the record checksum can tell that a
// field held something other than hex digits. See hex_decode.cpp for the values.
int hex_digit(char c);
std::uint8_t hex_byte(const char* p);
std::uint16_t hex_word(const char* p);

// hex_byte of every pair of characters in the low 8 bits, plus
// hex_pair_not_digits when either character is not a hex digit of either case.
// The index is the two characters as they lie in memory, the first in the low
// byte. The loader decodes a byte with one look-up here instead of two digit
// look-ups and arithmetic, and learns on the way whether a record is plain hex
// text, which also proves that no line feed lies inside it.
constexpr std::uint16_t hex_pair_not_digits = 0x100;
extern const std::array<std::uint16_t, 65536> hex_pair_table;

inline std::uint16_t hex_pair_entry(const char* p)
{
    const auto first = static_cast<unsigned char>(p[0]);
    const auto second = static_cast<unsigned char>(p[1]);
    return hex_pair_table[first | static_cast<unsigned>(second) << 8];
}

// The same value as hex_byte(p).
inline std::uint8_t hex_pair(const char* p)
{
    return static_cast<std::uint8_t>(hex_pair_entry(p));
}

#endif
