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
#include "hex/hex_text.h"
#include "hex/hex_text_avx2.h"
#include "hex/piece_reader.h"
#include "messages/messages.h"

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

// A record's decoded fields. The bytes hold the address's two bytes and the
// type, then the data from data_in_bytes on, then the checksum, and room for
// what the vector decoding writes past the data.
constexpr std::size_t data_in_bytes = 3;
struct record_fields {
    std::size_t count;
    std::uint16_t address;
    std::uint8_t type;
    std::size_t sum; // of every byte from the count to the checksum
    std::uint8_t bytes[data_in_bytes + 255 + hex_text_write_slack];
};

struct load_state {
    memory_image& image;
    std::uint32_t upper; // from the last 02 or 04 record of this file
};

// The characters a record of this count spans, up to its checksum's end.
std::size_t record_length(std::size_t count)
{
    return type_field_end + 2 * count + 2;
}

// Decodes a record whose fields are all hex digits and fit in the piece's
// limit: the form nearly every record takes. Returns the record's length, or
// 0 when the record is not of that form; the general decoding then applies.
// Plain hex digits cannot hide a line feed, so the piece reaches at least to
// the checksum's end and no length check is needed.
std::size_t decode_plain_record(const char* record, std::size_t limit, record_fields& fields)
{
    if (limit < record_length(0)) {
        return 0;
    }
    const std::uint16_t count = hex_pair_entry(record + 1);
    if ((count & hex_pair_not_digits) != 0 || record_length(count) > limit) {
        return 0;
    }
    const std::uint16_t address_high = hex_pair_entry(record + 3);
    const std::uint16_t address_low = hex_pair_entry(record + 5);
    const std::uint16_t type = hex_pair_entry(record + 7);
    const std::uint16_t checksum = hex_pair_entry(record + record_length(count) - 2);
    if (((address_high | address_low | type | checksum) & hex_pair_not_digits) != 0) {
        return 0;
    }
    const long data_sum = decode_hex_text(record + type_field_end, count, fields.bytes + data_in_bytes);
    if (data_sum < 0) {
        return 0;
    }
    fields.count = count;
    fields.address = static_cast<std::uint16_t>(address_high << 8 | address_low);
    fields.type = static_cast<std::uint8_t>(type);
    fields.sum = count + address_high + address_low + type + checksum + static_cast<std::size_t>(data_sum);
    return record_length(count);
}

// Decodes any record, whatever its characters, from the text of its piece
// without the line feed: a field that starts beyond that text was never in the
// record, so the record is too short to decode. The end record needs only its
// type field.
record_outcome decode_any_record(const char* record, std::size_t text_length, record_fields& fields)
{
    if (text_length < type_field_end) {
        return record_too_short;
    }
    fields.count = hex_byte(record + 1);
    fields.address = hex_word(record + 3);
    fields.type = hex_byte(record + 7);
    if (fields.type == type_end_of_file) {
        return record_end_of_file;
    }
    if (text_length < record_length(fields.count)) {
        return record_too_short;
    }
    fields.sum = fields.count + (fields.address >> 8U) + (fields.address & 0xFFU) + fields.type;
    for (std::size_t i = 0; i <= fields.count; ++i) { // the data, then the checksum
        const std::uint8_t byte = hex_byte(record + type_field_end + 2 * i);
        fields.bytes[data_in_bytes + i] = byte;
        fields.sum += byte;
    }
    return record_ok;
}

bool is_data_type(std::uint8_t type)
{
    return type != type_extended_segment && type != type_start_segment && type != type_extended_linear &&
           type != type_start_linear;
}

void store_data(load_state& state, const record_fields& fields)
{
    const std::uint32_t first = (state.upper + fields.address) & image_address_mask;
    const std::size_t stored = first + fields.count <= image_size ? fields.count : image_size - first;
    copy_decoded_bytes(state.image.data() + first, fields.bytes + data_in_bytes, stored);
}

// A data record's bytes are stored before its checksum is tested, so a failing
// record leaves them in the image, as every record before it does.
record_outcome apply_record(load_state& state, const record_fields& fields)
{
    if (fields.type == type_end_of_file) {
        return record_end_of_file;
    }
    if (is_data_type(fields.type)) {
        store_data(state, fields);
    }
    if ((fields.sum & 0xFFU) != 0) {
        return record_bad_checksum;
    }
    if ((fields.type == type_extended_segment || fields.type == type_extended_linear) && fields.count >= 2) {
        const std::uint32_t value = fields.bytes[data_in_bytes] * 256U + fields.bytes[data_in_bytes + 1];
        state.upper = fields.type == type_extended_linear ? value << 16 : value * 16;
    }
    return record_ok;
}

// The ordinary record, in a piece its caller has seen start with ':': hex
// digits only, type 00, the line end (LF or CR LF) right after the checksum,
// a checksum that sums to zero, and data that fits in the image. Its data goes
// straight into the image; the length of its piece is returned, or 0 for any
// other record. A record that fails the checksum test here has already stored
// its bytes, exactly the bytes the general decoding then stores again before
// it reports the checksum. With only_count set, only records of that many data
// bytes are taken, and the compiler decodes them without the code for other
// counts.
template <typename hex_store, std::size_t only_count = 0>
std::size_t store_ordinary_record(load_state& state, const hex_store& path, const char* record, std::size_t limit)
{
    if (limit <= record_length(0)) {
        return 0;
    }
    const std::size_t count = only_count != 0 ? only_count : hex_pair_entry(record + 1);
    const std::size_t length = record_length(count);
    if ((only_count != 0 && hex_pair_entry(record + 1) != only_count) || (count & hex_pair_not_digits) != 0 ||
        length >= limit) {
        return 0;
    }
    const std::size_t line_feed = record[length] == '\r' ? length + 1 : length;
    if (line_feed >= limit || record[line_feed] != '\n') {
        return 0;
    }
    const std::uint16_t address_high = hex_pair_entry(record + 3);
    const std::uint16_t address_low = hex_pair_entry(record + 5);
    const std::uint16_t type = hex_pair_entry(record + 7);
    const std::uint16_t checksum = hex_pair_entry(record + length - 2);
    if (type != 0 || ((address_high | address_low | checksum) & hex_pair_not_digits) != 0) {
        return 0;
    }
    const std::uint32_t first = (state.upper + (address_high << 8U | address_low)) & image_address_mask;
    if (first + count > image_size) {
        return 0;
    }
    const long data_sum = store_hex_text(path, record + type_field_end, count, state.image.data() + first);
    if (data_sum < 0) {
        return 0;
    }
    const std::size_t sum = count + address_high + address_low + checksum + static_cast<std::size_t>(data_sum);
    if ((sum & 0xFFU) != 0) {
        return 0;
    }
    return line_feed + 1;
}

// Handles a record that is not an ordinary one, in the piece at text, and
// moves the reader past the piece. Records of plain hex digits are decoded at
// once, any others a pair at a time, whatever their characters.
record_outcome handle_other_record(load_state& state, piece_reader& reader, const char* text, std::size_t limit)
{
    record_fields fields;
    const std::size_t plain_length = decode_plain_record(text, limit, fields);
    const std::size_t length = piece_length(text, limit, plain_length);
    take_piece(reader, length);
    if (plain_length == 0) {
        const std::size_t text_length = text[length - 1] == '\n' ? length - 1 : length;
        const record_outcome outcome = decode_any_record(text, text_length, fields);
        if (outcome != record_ok) {
            return outcome;
        }
    }
    return apply_record(state, fields);
}

// Handles the piece at text and moves the reader past it.
template <typename hex_store>
record_outcome handle_piece(load_state& state, const hex_store& path, piece_reader& reader, const char* text,
                            std::size_t limit)
{
    if (text[0] != ':') {
        take_piece(reader, piece_length(text, limit, 0));
        return record_ok;
    }
    // The ordinary record, decoded at once.
    if (const std::size_t length = store_ordinary_record(state, path, text, limit)) {
        take_piece(reader, length);
        return record_ok;
    }
    // Anything else, as before.
    return handle_other_record(state, reader, text, limit);
}

// A run of ordinary records of count data bytes each, from the reader's
// position on, as long as a whole piece is at hand for each and starts with
// ':'; returns how many it took. The loop calls nothing, so the compiler can
// hold the path's constants, made just before it, in registers from one record
// to the next: a call would clobber every vector register.
template <typename hex_store, std::size_t count>
long long take_run_of(load_state& state, piece_reader& reader)
{
    const hex_store path = make_hex_store<hex_store>();
    long long taken = 0;
    while (reader.end - reader.start >= max_piece_length && reader.block[reader.start] == ':') {
        const std::size_t length =
            store_ordinary_record<hex_store, count>(state, path, reader.block + reader.start, max_piece_length);
        if (length == 0) {
            break;
        }
        take_piece(reader, length);
        ++taken;
    }
    return taken;
}

// Runs of records of 32 or 16 data bytes, the sizes toolchains write, taken
// at once; returns how many records it took.
template <typename hex_store>
long long take_ordinary_run(load_state& state, piece_reader& reader)
{
    if (reader.end - reader.start < max_piece_length) {
        return 0;
    }
    switch (hex_pair_entry(reader.block + reader.start + 1)) {
    case 0x20:
        return take_run_of<hex_store, 0x20>(state, reader);
    case 0x10:
        return take_run_of<hex_store, 0x10>(state, reader);
    default:
        return 0;
    }
}

// Runs of ordinary records are taken at once; every other piece, and the
// records near the end of what has been read, one at a time.
template <typename hex_store>
int load_stream(piece_reader& reader, const char* name, memory_image& image)
{
    const hex_store path = make_hex_store<hex_store>();
    load_state state{image, 0};
    long long line = 0;
    const char* text = nullptr;
    for (;;) {
        line += take_ordinary_run<hex_store>(state, reader);
        const std::size_t limit = peek_piece(reader, text);
        if (limit == 0) {
            break;
        }
        ++line;
        switch (handle_piece(state, path, reader, text, limit)) {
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

#if ORVANE_HEX_TEXT_AVX2
// The loader's loop compiled for AVX2. Its functions are templates compiled
// for every processor; taken into this function (flatten), they are compiled
// for AVX2 too, and the AVX2 decoding can be taken into them in turn.
ORVANE_AVX2 __attribute__((flatten)) int load_stream_avx2(piece_reader& reader, const char* name, memory_image& image)
{
    return load_stream<avx2_hex_store>(reader, name, image);
}
#endif

// The loader's loop for the baseline path (hex_text.h), with everything it
// calls taken into it as well, so that the runs of records call nothing.
__attribute__((flatten)) int load_stream_baseline(piece_reader& reader, const char* name, memory_image& image)
{
    return load_stream<baseline_hex_store>(reader, name, image);
}

// Each file is loaded by the path avx2_hex_text_chosen() names at its start.
int load_stream_by_chosen_path(std::FILE* stream, const char* name, memory_image& image)
{
    static piece_reader reader; // 64 KiB: kept off the stack
    start_piece_reader(reader, stream);
#if ORVANE_HEX_TEXT_AVX2
    if (avx2_hex_text_chosen()) {
        return load_stream_avx2(reader, name, image);
    }
#endif
    return load_stream_baseline(reader, name, image);
}

} // namespace

int load_hex_file(const char* name, memory_image& image)
{
    std::FILE* stream = std::fopen(name, "r");
    if (stream == nullptr) {
        print_cannot_open(name);
        return -1;
    }
    // The loader reads in blocks of its own; a stream buffer would only copy
    // every byte once more on the way.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    const int status = load_stream_by_chosen_path(stream, name, image);
    std::fclose(stream);
    return status;
}
