#ifndef ORVANE_HEX_HEX_DECODE_H
#define ORVANE_HEX_HEX_DECODE_H

#include <cstddef>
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
// byte. A byte costs one look-up here instead of two digit look-ups and the
// arithmetic, and the flag tells on the way whether a record is plain hex text.
constexpr std::uint16_t hex_pair_not_digits = 0x100;
struct hex_pair_values {
    std::uint16_t of[65536];
};
extern const hex_pair_values hex_pair_table;

inline std::uint16_t hex_pair_entry(const char* p)
{
    const auto first = static_cast<unsigned char>(p[0]);
    const auto second = static_cast<unsigned char>(p[1]);
    return hex_pair_table.of[first | static_cast<unsigned>(second) << 8];
}

// Decodes the 2 * count characters at text into count bytes at out, one pair
// at a time, and returns the low 8 bits of the sum of those bytes (all a
// record checksum needs) if every character is a hex digit of either case;
// otherwise returns -1, and out holds nothing of use. The portable way; the
// vector paths in hex_text_sse2.h and hex_text_avx2.h must give the same.
long decode_hex_pairs(const char* text, std::size_t count, std::uint8_t* out);

#endif
