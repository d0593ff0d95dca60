#include "hex/hex_decode.h"

namespace {

// keep[i] is 0xFF for the first hex_max_bytes rounded up to whole steps, then
// 0 for a step: from keep + that many - count on, it masks off the bytes of
// the last step that lie past the field.
constexpr std::size_t mask_ones = (hex_max_bytes + hex_step_bytes - 1) / hex_step_bytes * hex_step_bytes;
struct field_mask {
    std::uint8_t keep[mask_ones + hex_step_bytes];
};

constexpr field_mask make_field_mask()
{
    field_mask mask{};
    for (std::size_t i = 0; i < mask_ones; ++i) {
        mask.keep[i] = 0xFF;
    }
    return mask;
}

constexpr field_mask last_step_mask = make_field_mask();

// Whether c is a hex digit. Taken as bytes that wrap, c - '0' is below 10
// exactly for '0' to '9', and (c | 0x20) - 'a' below 6 exactly for 'a' to 'f'
// and 'A' to 'F'; both tests take the whole byte, so no other character
// ('@', '`', bytes above 127) slips through as a digit.
inline bool is_hex_digit(std::uint8_t c)
{
    const auto decimal = static_cast<std::uint8_t>(c - '0');
    const auto letter = static_cast<std::uint8_t>((c | 0x20U) - 'a');
    return decimal < 10 || letter < 6;
}

// What a hex digit adds to its pair's byte: its low four bits, and 9 more for
// the letters (bit 6 set), whose low four bits are 1 to 6; in the first
// character of a pair all of it times 16. Only a digit's value is of use.
inline std::uint8_t high_digit_part(std::uint8_t c)
{
    return static_cast<std::uint8_t>((c << 4U) + ((c & 0x40U) != 0 ? 0x90 : 0));
}

inline std::uint8_t low_digit_part(std::uint8_t c)
{
    return static_cast<std::uint8_t>((c & 0x0FU) + ((c & 0x40U) != 0 ? 9 : 0));
}

} // namespace

// The value of any character as a digit: the character taken as a signed
// 8-bit number, a-z folded to A-Z, minus '0', and minus 7 more above '9' so
// that 'A' follows '9'. For hex digits of either case this is their value;
// every other byte gets a value too (the space -16, 'G' 16, byte 0xFF -49),
// which a record checksum then almost always rejects. Fields are decoded this
// way, rather than rejected, so that files other tools accept keep loading to
// the same image.
int hex_digit(char c)
{
    const int code = static_cast<unsigned char>(c);
    const int signed_code = code < 128 ? code : code - 256;
    const int upper = signed_code >= 'a' && signed_code <= 'z' ? signed_code - ('a' - 'A') : signed_code;
    const int value = upper - '0';
    return value > 9 ? value - 7 : value;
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

// One loop over whole steps, with no exit inside and the sum and the digit
// check gathered in byte accumulators, so that the compiler decodes a step of
// 16 bytes with a few vector instructions (g++ -O3 does, with SSE2 on x86-64
// and NEON on 64-bit ARM). The step count is a multiple of 16 that the
// compiler can see, so it adds no scalar loop for a remainder; the mask keeps
// the bytes of the last step that lie past the field out of the sum and the
// check.
hex_bytes_sum decode_hex_bytes(const char* text, std::size_t count, std::uint8_t* out)
{
    const std::uint8_t* keep = last_step_mask.keep + mask_ones - count;
    const std::size_t steps_end = (count + hex_step_bytes - 1) & ~(hex_step_bytes - 1);
    std::uint8_t sum = 0;
    std::uint8_t not_digits = 0;
    for (std::size_t i = 0; i < steps_end; ++i) {
        const auto high = static_cast<std::uint8_t>(text[2 * i]);
        const auto low = static_cast<std::uint8_t>(text[2 * i + 1]);
        const auto byte = static_cast<std::uint8_t>(high_digit_part(high) + low_digit_part(low));
        out[i] = byte;
        sum = static_cast<std::uint8_t>(sum + (byte & keep[i]));
        const std::uint8_t pair_digits = is_hex_digit(high) && is_hex_digit(low) ? 0xFF : 0;
        not_digits |= static_cast<std::uint8_t>(~pair_digits & keep[i]);
    }
    return {sum, not_digits == 0};
}
