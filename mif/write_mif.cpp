// The MIF text: a header that declares the image's depth and width with
// hexadecimal addresses and data, then one content line per 16 locations,
//   0010: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F;
// (address with four digits, a colon, each byte after one space, a semicolon),
// and the END line. Every location is written, touched by a record or not, so
// the depth never depends on the input. Lines end in "\n" written through a
// text stream: the platform's own line end, which the design tools expect.

#include "mif/write_mif.h"

#include <cstddef>
#include <cstdio>

namespace {

constexpr char header_format[] = "DEPTH = %u;\n"
                                 "WIDTH = %u;\n"
                                 "ADDRESS_RADIX = HEX;\n"
                                 "DATA_RADIX = HEX;\n"
                                 "CONTENT\n"
                                 "BEGIN\n"
                                 "\n";
constexpr std::size_t header_room = sizeof header_format + 40; // room for two numbers of 20 digits
constexpr char trailer[] = "END\n";
// Hexadecimal digits that write every value of a location (00 to FF).
constexpr int value_digits = image_width_bits / 4;
constexpr std::size_t bytes_per_line = 16;
constexpr std::size_t line_count = image_size / bytes_per_line;
// "AAAA:", " DD" for each location, ";\n"
constexpr std::size_t line_length = image_address_digits + 1 + (1 + value_digits) * bytes_per_line + 2;
constexpr std::size_t text_room = header_room + line_count * line_length + sizeof trailer - 1;
constexpr char hex_digits[] = "0123456789ABCDEF";

char* put_header(char* out)
{
    const int length = std::snprintf(out, header_room, header_format, static_cast<unsigned>(image_size),
                                     image_width_bits);
    return out + length;
}

// A plain loop, not memcpy: with _FORTIFY_SOURCE=3 a memcpy into the text
// makes the compiler carry the room left in the buffer through every store of
// the content lines, to check the copy against it, which doubled the
// instructions of a whole run. Every store here is within text_room anyway.
char* put_text(char* out, const char* text)
{
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

char* put_hex(char* out, unsigned value, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        *out++ = hex_digits[(value >> shift) & 0xFU];
    }
    return out;
}

char* put_content_line(char* out, const memory_image& image, std::size_t first)
{
    out = put_hex(out, static_cast<unsigned>(first), image_address_digits);
    *out++ = ':';
    for (std::size_t location = first; location < first + bytes_per_line; ++location) {
        *out++ = ' ';
        out = put_hex(out, image[location], value_digits);
    }
    *out++ = ';';
    *out++ = '\n';
    return out;
}

} // namespace

// The text is laid out in one buffer and handed to the stream in one write.
int write_mif(std::FILE* stream, const memory_image& image)
{
    static char text[text_room];
    char* out = put_header(text);
    for (std::size_t first = 0; first < image_size; first += bytes_per_line) {
        out = put_content_line(out, image, first);
    }
    out = put_text(out, trailer);
    const auto length = static_cast<std::size_t>(out - text);
    return std::fwrite(text, 1, length, stream) == length ? 0 : -1;
}
