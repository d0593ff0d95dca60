#ifndef ORVANE_HEX_HEX_DECODE_H
#define ORVANE_HEX_HEX_DECODE_H

#include <array>
#include <cstdint>
#include <cstring>

// Decoding of the hexadecimal fields of a record. No character is rejected:
// every byte has a digit value, and only the record checksum can tell that a
// field held something other than hex digits. See hex_decode.cpp for the values.
int hex_digit(char c);
std::uint8_t hex_byte(const char* p);
std::uint16_t hex_word(const char* p);

// hex_byte of every pair of characters, indexed by the two characters as they
// lie in memory read as one little-endian 16-bit number. The loader decodes
// each data byte with one look-up here instead of two digit look-ups and
// arithmetic; the values are those of hex_byte exactly.
extern const std::array<std::uint8_t, 65536> hex_pair_table;

inline std::uint8_t hex_pair(const char* p)
{
    const auto low = static_cast<unsigned char>(p[0]);
    const auto high = static_cast<unsigned char>(p[1]);
    return hex_pair_table[low | static_cast<unsigned>(high) << 8];
}

#endif
