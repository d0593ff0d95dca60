#ifndef ORVANE_HEX_HEX_DECODE_H
#define ORVANE_HEX_HEX_DECODE_H

#include <cstddef>
#include <cstdint>

// Decoding the hexadecimal fields of a record, two characters a byte.
//
// decode_hex_bytes takes a whole record's fields at once and tells whether
// they were all hex digits; nearly every record of every file is. A record
// that is not takes the lenient values below, which give every character a
// digit value (hex_digit) and reject none: only the record checksum
// can then tell that a field held something other than hex digits.

int hex_digit(char c);
std::uint8_t hex_byte(const char* p);
std::uint16_t hex_word(const char* p);

// The most bytes one call decodes: a record's count, address, type, 255 data
// bytes and checksum.
constexpr std::size_t hex_max_bytes = 260;

// The decoding goes in steps of this many bytes, the last one past the field
// where count is not a multiple of it: it reads up to hex_read_slack
// characters past the text and writes up to hex_write_slack bytes past
// out + count. What it reads there does not change its result.
constexpr std::size_t hex_step_bytes = 16;
constexpr std::size_t hex_read_slack = 2 * (hex_step_bytes - 1);
constexpr std::size_t hex_write_slack = hex_step_bytes - 1;

struct hex_bytes_sum {
    std::uint8_t sum;  // the low 8 bits of the sum of the count bytes
    bool all_digits;   // every one of the 2 * count characters is a hex digit
};

// Decodes the 2 * count characters at text into count bytes at out, for count
// up to hex_max_bytes. Where all_digits is false, out and sum hold nothing of
// use.
hex_bytes_sum decode_hex_bytes(const char* text, std::size_t count, std::uint8_t* out);

#endif
