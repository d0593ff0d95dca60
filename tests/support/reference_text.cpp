/*
 * Produces expected Intel HEX records and MIF text by direct formatting, so tests compare the
 * program against an independent writer.
 */
#include "support/reference_text.h"

#include <cstdio>

std::string hex_record(unsigned address, unsigned type, const std::vector<std::uint8_t>& data)
{
    // Record bytes in order are count, address high, address low and type, followed by the data.
    std::vector<unsigned> bytes{static_cast<unsigned>(data.size()), (address >> 8) & 0xFFU, address & 0xFFU, type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const unsigned byte : bytes) {
        sum += byte;
    }
    // The checksum is the two's complement of the byte sum: a sum of 0x42 adds 0xBE, making the
    // total a multiple of 256.
    bytes.push_back((0x100U - (sum & 0xFFU)) & 0xFFU);
    std::string record = ":";
    char digits[3];
    for (const unsigned byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        record += digits;
    }
    return record;
}

std::string expected_mif(const memory_image& image)
{
    std::string text = "DEPTH = 16384;\nWIDTH = 8;\nADDRESS_RADIX = HEX;\nDATA_RADIX = HEX;\nCONTENT\nBEGIN\n\n";
    char group[8];
    // Writes one line per 16 bytes, each opening with its four-digit hex address, as "0010: 00 ...
    // 00;".
    for (std::size_t line = 0; line < image_size; line += 16) {
        std::snprintf(group, sizeof group, "%04X:", static_cast<unsigned>(line));
        text += group;
        for (std::size_t i = line; i < line + 16; ++i) {
            std::snprintf(group, sizeof group, " %02X", image[i]);
            text += group;
        }
        text += ";\n";
    }
    return text + "END\n";
}
