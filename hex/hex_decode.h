#ifndef ORVANE_HEX_HEX_DECODE_H
#define ORVANE_HEX_HEX_DECODE_H

#include <cstdint>

// Decoding of the hexadecimal fields of a record. No character is rejected:
// every byte has a digit value, and only the record checksum can tell that a
// field held something other than hex digits. See hex_decode.cpp for the values.
int hex_digit(char c);
std::uint8_t hex_byte(const char* p);
std::uint16_t hex_word(const char* p);

#endif
