// Intel HEX, as read here.
//
// A file is text; each line that starts with ':' is a record, every other line
// (blank, a comment, indented text) is skipped. A record's fields stand at fixed
// character positions, two hex digits a byte:
//
//   :NNAAAATT<data>KK
//    |  |   | |     +- checksum: N + A's two bytes + T + data + K = 0 mod 256
//    |  |   | +------- N data bytes, D(0) at characters 9-10, D(i) at 9+2i
//    |  |   +--------- record type, characters 7-8
//    |  +------------- load address A, characters 3-6
//    +---------------- byte count N, characters 1-2
//
// Characters after the checksum (a carriage return, trailing text) are ignored.
// Record types:
//   00 data: D(i) goes to location ((upper + A) mod 16384) + i; bytes that run
//      past location 16383 are dropped, not wrapped to 0.
//   01 end of file: ends the file at once, without a checksum test; nothing
//      after it is read.
//   02 extended segment address: upper = (D(0)*256 + D(1)) * 16.
//   04 extended linear address: upper = (D(0)*256 + D(1)) << 16.
//      Both hold for the records that follow in the same file; each file starts
//      with upper = 0. With fewer than two data bytes they change nothing.
//   03, 05 start address: the entry point is of no use to a memory image.
//   any other type is stored like a data record.
// The memory is 16384 bytes, so addresses are reduced to their low 14 bits:
// toolchains link on-chip memory at a base such as 0x4000 or 0x10000, and the
// image takes the offset within it.
//
// Lines are read in pieces of at most 1023 characters (see piece_reader.h) and
// counted from 1; a record must lie within one piece.

#include "hex/load_hex_file.h"

#include "hex/hex_decode.h"
#include "hex/piece_reader.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr std::size_t type_field_end = 9; // ':' + count + address + type
constexpr std::uint8_t type_end_of_file = 0x01;
constexpr std::uint8_t type_extended_segment = 0x02;
constexpr std::uint8_t type_start_segment = 0x03;
constexpr std::uint8_t type_extended_linear = 0x04;
constexpr std::uint8_t type_start_linear = 0x05;

enum record_outcome { record_ok, record_end_of_file, record_too_short, record_bad_checksum };

struct load_state {
    memory_image& image;
    std::uint32_t upper; // from the last 02 or 04 record of this file
};

// The piece without its line feed: a field that starts beyond it was never in
// the record, so the record is too short to decode.
std::size_t record_text_length(const char* piece, std::size_t length)
{
    return piece[length - 1] == '\n' ? length - 1 : length;
}

bool is_data_type(std::uint8_t type)
{
    return type != type_extended_segment && type != type_start_segment && type != type_extended_linear &&
           type != type_start_linear;
}

// The sum of count data bytes, decoding each pair of characters once.
unsigned sum_data(const char* data, unsigned count)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < count; ++i) {
        sum += hex_pair(data + 2 * i);
    }
    return sum;
}

// Stores the data bytes that fall inside the image and returns the sum of all
// of them, so each byte is decoded once for both the image and the checksum.
unsigned store_data(load_state& state, const char* data, unsigned count, std::uint16_t address)
{
    const std::uint32_t first = (state.upper + address) & image_address_mask;
    const unsigned stored = first + count <= image_size ? count : static_cast<unsigned>(image_size - first);
    std::uint8_t* out = state.image.data() + first;
    unsigned sum = 0;
    for (unsigned i = 0; i < stored; ++i) {
        const std::uint8_t byte = hex_pair(data + 2 * i);
        out[i] = byte;
        sum += byte;
    }
    return sum + sum_data(data + 2 * stored, count - stored);
}

void set_upper_address(load_state& state, const char* record, unsigned count, std::uint8_t type)
{
    if (count < 2) {
        return;
    }
    const std::uint32_t value = hex_pair(record + type_field_end) * 256U + hex_pair(record + type_field_end + 2);
    state.upper = type == type_extended_linear ? value << 16 : value * 16;
}

// A data record's bytes are stored before its checksum is tested, so a failing
// record leaves them in the image, as every record before it does.
record_outcome handle_record(load_state& state, const char* record, std::size_t text_length)
{
    if (text_length < type_field_end) {
        return record_too_short;
    }
    const unsigned count = hex_pair(record + 1);
    const std::uint16_t address = hex_word(record + 3);
    const std::uint8_t type = hex_pair(record + 7);
    if (type == type_end_of_file) {
        return record_end_of_file;
    }
    if (text_length < type_field_end + 2 * count + 2) {
        return record_too_short;
    }
    const char* data = record + type_field_end;
    unsigned sum = count + (address >> 8U) + (address & 0xFFU) + type + hex_pair(data + 2 * count);
    sum += is_data_type(type) ? store_data(state, data, count, address) : sum_data(data, count);
    if ((sum & 0xFFU) != 0) {
        return record_bad_checksum;
    }
    if (type == type_extended_segment || type == type_extended_linear) {
        set_upper_address(state, record, count, type);
    }
    return record_ok;
}

int load_stream(std::FILE* stream, const char* name, memory_image& image)
{
    static piece_reader reader; // 64 KiB: kept off the stack
    start_piece_reader(reader, stream);
    load_state state{image, 0};
    long long line = 0;
    const char* piece = nullptr;
    while (const std::size_t length = next_piece(reader, piece)) {
        ++line;
        if (piece[0] != ':') {
            continue;
        }
        switch (handle_record(state, piece, record_text_length(piece, length))) {
        case record_ok:
            break;
        case record_end_of_file:
            return 0;
        case record_too_short:
            std::printf("ERROR: Record too short in file '%s' at line %lld\r\n", name, line);
            return -1;
        case record_bad_checksum:
            std::printf("ERROR: Bad checksum in file '%s' at line %lld\r\n", name, line);
            return -1;
        }
    }
    if (std::ferror(stream) != 0) {
        std::printf("ERROR: Could not read file '%s' after line %lld\r\n", name, line);
        return -1;
    }
    return 0;
}

} // namespace

int load_hex_file(const char* name, memory_image& image)
{
    std::FILE* stream = std::fopen(name, "r");
    if (stream == nullptr) {
        std::printf("Error: Can't open file `%s`.\r\n", name);
        return -1;
    }
    const int status = load_stream(stream, name, image);
    std::fclose(stream);
    return status;
}
