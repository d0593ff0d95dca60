// Intel HEX, as read here.
//
// A file is text, its lines ending in LF, CR LF or a CR alone; each line that
// starts with ':' is a record, every other line (blank, a comment, indented
// text) is skipped. A record's fields stand at fixed character positions, two
// hex digits a byte:
//
//   :NNAAAATT<data>KK
//    |  |   | |     +- checksum: N + A's two bytes + T + data + K = 0 mod 256
//    |  |   | +------- N data bytes, D(0) at characters 9-10, D(i) at 9+2i
//    |  |   +--------- record type, characters 7-8
//    |  +------------- load address A, characters 3-6
//    +---------------- byte count N, characters 1-2
//
// Text after the checksum, up to the line's end, is ignored.
// Record types:
//   00 data: D(i) goes to location ((upper + A) mod 16384) + i; bytes that run
//      past location 16383 are dropped, not wrapped to 0.
//   01 end of file: ends the file at once, without a checksum test; nothing
//      after it is read. It needs only its type field.
//   02 extended segment address: upper = (D(0)*256 + D(1)) * 16.
//   04 extended linear address: upper = (D(0)*256 + D(1)) << 16.
//      Both hold for the records that follow in the same file; each file starts
//      with upper = 0. With fewer than two data bytes they change nothing.
//   03, 05 start address: the entry point is of no use to a memory image.
//   any other type is stored like a data record.
// A record whose line ends before one of its fields is too short, and fails;
// so does a record whose checksum does not sum to 0, after its data has been
// stored.
// The memory is 16384 bytes, so addresses are reduced to their low 14 bits:
// toolchains link on-chip memory at a base such as 0x4000 or 0x10000, and the
// image takes the offset within it.
//
// Lines are read in pieces of at most 1023 characters (see piece_reader.h) and
// counted from 1; a record must lie within one piece.
//
// Every record goes through decode_record and apply_record, which hold these
// rules; the rest of the file only reads pieces and reports.

#include "hex/load_hex_file.h"

#include "hex/hex_decode.h"
#include "hex/piece_reader.h"
#include "messages/messages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t type_field_end = 9; // ':' + count + address + type
constexpr std::size_t header_bytes = 4;   // count, address's high and low byte, type
constexpr std::uint8_t type_end_of_file = 0x01;
constexpr std::uint8_t type_extended_segment = 0x02;
constexpr std::uint8_t type_start_segment = 0x03;
constexpr std::uint8_t type_extended_linear = 0x04;
constexpr std::uint8_t type_start_linear = 0x05;

enum record_outcome { record_ok, record_end_of_file, record_too_short, record_bad_checksum };

// A record's fields as bytes, in the order they stand in the record: the
// count, the address's high and low byte, the type, the data, the checksum;
// then room for what the decoding writes past them.
struct record_fields {
    std::uint8_t bytes[hex_max_bytes + hex_write_slack];
    std::uint8_t sum; // the low 8 bits of the sum of all of them
};

std::size_t count_of(const record_fields& fields)
{
    return fields.bytes[0];
}

std::uint32_t address_of(const record_fields& fields)
{
    return static_cast<std::uint32_t>(fields.bytes[1]) << 8U | fields.bytes[2];
}

std::uint8_t type_of(const record_fields& fields)
{
    return fields.bytes[3];
}

const std::uint8_t* data_of(const record_fields& fields)
{
    return fields.bytes + header_bytes;
}

struct load_state {
    memory_image& image;
    std::uint32_t upper;  // from the last 02 or 04 record of this file
    load_report* report;  // null on the command line
};

// The characters a record of this count spans, from its ':' to its
// checksum's end.
std::size_t record_length(std::size_t count)
{
    return type_field_end + 2 * count + 2;
}

// Decodes any record, whatever its characters, with the lenient digit values,
// from the text of its piece without the line end: a field that starts
// beyond that text was never in the record, so the record is too short. An
// end record needs only its type field. The address is decoded as one word,
// whose two bytes then count in the checksum.
record_outcome decode_lenient_record(const char* record, std::size_t text_length, record_fields& fields)
{
    if (text_length < type_field_end) {
        return record_too_short;
    }
    const std::uint16_t address = hex_word(record + 3);
    fields.bytes[0] = hex_byte(record + 1);
    fields.bytes[1] = static_cast<std::uint8_t>(address >> 8U);
    fields.bytes[2] = static_cast<std::uint8_t>(address);
    fields.bytes[3] = hex_byte(record + 7);
    if (type_of(fields) == type_end_of_file) {
        return record_ok;
    }
    const std::size_t count = count_of(fields);
    if (text_length < record_length(count)) {
        return record_too_short;
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < header_bytes + count + 1; ++i) { // the checksum is the last
        if (i >= header_bytes) {
            fields.bytes[i] = hex_byte(record + type_field_end + 2 * (i - header_bytes));
        }
        sum += fields.bytes[i];
    }
    fields.sum = static_cast<std::uint8_t>(sum);
    return record_ok;
}

// Decodes the record at the start of a piece that may span limit characters
// (see peek_piece) and sets piece to the piece's length. A record of hex
// digits only, the form nearly every record takes, is decoded in one call,
// from its count to its checksum. Hex digits cannot hide a line end, so its
// piece reaches at least to the checksum's end, and its line end is looked for
// there. Any other record is decoded with the lenient values.
record_outcome decode_record(const char* record, std::size_t limit, record_fields& fields, std::size_t& piece)
{
    const std::size_t count = limit >= record_length(0) ? hex_byte(record + 1) : 0;
    const std::size_t length = record_length(count);
    if (length <= limit) {
        const hex_bytes_sum decoded = decode_hex_bytes(record + 1, header_bytes + count + 1, fields.bytes);
        if (decoded.all_digits) {
            piece = piece_length(record, limit, length);
            fields.sum = decoded.sum;
            return record_ok;
        }
    }
    piece = piece_length(record, limit, 1);
    return decode_lenient_record(record, piece - line_end_length_of_piece(record, piece), fields);
}

// Copies count bytes in 16-byte moves, the last one overlapping the one
// before, so that the record sizes toolchains write (16 and 32 data bytes)
// take one or two moves. A copy of a size the compiler does not know becomes
// a string instruction or a library call, which cost more than these moves
// for so few bytes.
void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count)
{
    constexpr std::size_t move = 16;
    if (count < move) {
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
        return;
    }
    for (std::size_t i = 0; i + move < count; i += move) {
        std::memcpy(to + i, from + i, move);
    }
    std::memcpy(to + count - move, from + count - move, move);
}

void store_data(load_state& state, const record_fields& fields)
{
    const std::uint32_t unreduced_first = state.upper + address_of(fields);
    const std::uint32_t first = unreduced_first & image_address_mask;
    const std::size_t count = count_of(fields);
    const std::size_t stored = first + count <= image_size ? count : image_size - first;
    copy_bytes(state.image.data() + first, data_of(fields), stored);
    if (state.report != nullptr) {
        note_stored_bytes(*state.report, unreduced_first, first, stored);
    }
}

void set_upper_address(load_state& state, const record_fields& fields)
{
    if (count_of(fields) < 2) {
        return;
    }
    const std::uint32_t value = data_of(fields)[0] * 256U + data_of(fields)[1];
    state.upper = type_of(fields) == type_extended_linear ? value << 16U : value * 16;
}

// The record's type decides what it does. A data record's bytes are stored
// before its checksum is tested, so a failing record leaves them in the image,
// as every record before it does; an address record takes effect only once
// its checksum holds; an end record's checksum is not tested.
record_outcome apply_record(load_state& state, const record_fields& fields)
{
    switch (type_of(fields)) {
    case type_end_of_file:
        return record_end_of_file;
    case type_extended_segment:
    case type_extended_linear:
        if (fields.sum == 0) {
            set_upper_address(state, fields);
        }
        break;
    case type_start_segment:
    case type_start_linear:
        break;
    default:
        store_data(state, fields);
        break;
    }
    return fields.sum == 0 ? record_ok : record_bad_checksum;
}

// Handles the piece at text, which may span limit characters, and sets piece
// to its length.
record_outcome handle_piece(load_state& state, const char* text, std::size_t limit, std::size_t& piece)
{
    if (text[0] != ':') {
        piece = piece_length(text, limit, 0);
        return record_ok;
    }
    record_fields fields;
    const record_outcome outcome = decode_record(text, limit, fields, piece);
    return outcome == record_ok ? apply_record(state, fields) : outcome;
}

int load_stream(piece_reader& reader, const char* name, memory_image& image, load_report* report)
{
    load_state state{image, 0, report};
    long long line = 0;
    for (;;) {
        const char* text = nullptr;
        const std::size_t limit = peek_piece(reader, text);
        if (limit == 0) {
            break;
        }
        ++line;
        std::size_t piece = 0;
        const record_outcome outcome = handle_piece(state, text, limit, piece);
        take_piece(reader, piece);
        switch (outcome) {
        case record_ok:
            break;
        case record_end_of_file:
            return 0;
        case record_too_short:
            print_record_too_short(name, line);
            return -1;
        case record_bad_checksum:
            print_bad_checksum(name, line);
            return -1;
        }
    }
    if (std::ferror(reader.stream) != 0) {
        print_could_not_read(name, line);
        return -1;
    }
    return 0;
}

} // namespace

std::FILE* open_hex_file(const char* name)
{
    std::FILE* stream = std::fopen(name, "r");
    if (stream != nullptr) {
        // The loader reads in blocks of its own; a stream buffer would only
        // copy every byte once more on the way.
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    return stream;
}

int load_hex_file(std::FILE* stream, const char* name, memory_image& image, load_report* report)
{
    if (report != nullptr) {
        clear_load_report(*report);
    }
    if (stream == nullptr) {
        print_cannot_open(name);
        return -1;
    }
    static piece_reader reader; // 64 KiB: kept off the stack
    start_piece_reader(reader, stream);
    const int status = load_stream(reader, name, image, report);
    std::fclose(stream);
    return status;
}
