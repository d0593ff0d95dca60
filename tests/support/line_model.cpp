/*
 * A reference reader for Intel HEX. read_piece splits the file into pieces, each piece counts as
 * one line, and those starting with ':' go to apply_record. apply_record decodes the fields,
 * writes data into the image, checks the sum and tracks the upper address. The first record that
 * is short, fails its checksum or has type 1 stops the loop, and that outcome becomes the status
 * and message. Other lines are counted but ignored.
 */
#include "line_model.h"

#include <cstdint>
#include <cstdio>

namespace {

// Pieces hold at most 1023 characters, so a longer line is read as several pieces, each counting
// as a line.
constexpr std::size_t line_buffer_size = 1024;

// A line read with a size limit, as fgets does it on a text stream that
// delivers CR LF as one line feed: at most size - 1 characters, stopping after
// a line feed, after a CR LF, or after a CR that no line feed follows. A read
// error loses the piece being read.
bool read_piece(std::FILE* stream, std::string& piece)
{
    piece.clear();
    int c = 0;
    while (piece.size() < line_buffer_size - 1 && (c = std::getc(stream)) != EOF) {
        piece.push_back(static_cast<char>(c));
        if (c == '\n') {
            break;
        }
        if (c == '\r') {
            // Looks one character past a CR: a following LF joins the piece, and any other
            // character is pushed back for the next piece.
            const int next = std::getc(stream);
            if (next == '\n') {
                piece.push_back('\n');
            } else if (next != EOF) {
                std::ungetc(next, stream);
            }
            break;
        }
    }
    return std::ferror(stream) == 0 && !piece.empty();
}

// The piece without its line end.
std::size_t text_length_of(const std::string& piece)
{
    std::size_t length = piece.size();
    if (length > 0 && piece[length - 1] == '\n') {
        --length;
    }
    if (length > 0 && piece[length - 1] == '\r') {
        --length;
    }
    return length;
}

int digit(char c)
{
    // Every character is mapped, valid or not. Lowercase folds to uppercase, '0' to '9' give 0 to
    // 9, and 'A' to 'F' give 10 to 15 (65 - 48 - 7). Other characters give out-of-range values
    // that the callers' masks cut down.
    int value = static_cast<signed char>(c);
    if (value >= 'a' && value <= 'z') {
        value -= 'a' - 'A';
    }
    value -= 48;
    if (value > 9) {
        value -= 7;
    }
    return value;
}

unsigned field_byte(const std::string& record, std::size_t position)
{
    // No digit is rejected: "4G" gives 16*4 + 16 = 80, which stays 0x50 after the mask.
    return static_cast<unsigned>(16 * digit(record[position]) + digit(record[position + 1])) & 0xFFU;
}

unsigned field_word(const std::string& record, std::size_t position)
{
    return static_cast<unsigned>(4096 * digit(record[position]) + 256 * digit(record[position + 1]) +
                                 16 * digit(record[position + 2]) + digit(record[position + 3])) &
           0xFFFFU;
}

std::string line_message(const std::string& what, const std::string& name, const char* where, long long line)
{
    return "ERROR: " + what + " in file '" + name + "' " + where + " line " + std::to_string(line) + "\r\n";
}

enum class step { next_line, end_of_file, too_short, bad_checksum };

step apply_record(const std::string& record, std::uint32_t& upper, memory_image& image)
{
    const std::size_t text_length = text_length_of(record);
    // Nine characters cover ':', count, address and type (1+2+4+2). Type 1 ends the load before
    // its data length or checksum is checked.
    if (text_length < 9) {
        return step::too_short;
    }
    const unsigned count = field_byte(record, 1);
    const unsigned address = field_word(record, 3);
    const unsigned type = field_byte(record, 7);
    if (type == 1) {
        return step::end_of_file;
    }
    // Data needs 2*count characters and the checksum two more, so count 1 needs at least 13.
    if (text_length < 9 + 2 * count + 2) {
        return step::too_short;
    }
    // The sum starts with the header bytes and the checksum, and the data bytes must bring it to a
    // multiple of 256. Data reaches the image before the check, so a record with a bad sum still
    // leaves its bytes.
    unsigned sum = count + (address >> 8) + (address & 0xFFU) + type + field_byte(record, 9 + 2 * count);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned data = field_byte(record, 9 + 2 * i);
        sum += data;
        // upper + address wraps modulo image_size before i is added, so a record can run past the
        // end; the bound check drops those bytes.
        const std::uint32_t location = ((upper + address) % image_size) + i;
        // Types 2 to 5 carry addresses rather than data, so their bytes only add to the sum.
        if (type != 2 && type != 3 && type != 4 && type != 5 && location < image_size) {
            image[location] = static_cast<std::uint8_t>(data);
        }
    }
    if (sum % 256 != 0) {
        return step::bad_checksum;
    }
    // Type 4 sets the upper 16 bits from its first two data bytes, and type 2 gives a segment
    // times 16. Data 12 34 gives 0x12340000 or 0x12340. Shorter records leave upper unchanged.
    if ((type == 2 || type == 4) && count >= 2) {
        const std::uint32_t value = field_byte(record, 9) * 256 + field_byte(record, 11);
        upper = type == 4 ? value << 16 : value * 16;
    }
    return step::next_line;
}

} // namespace

model_result model_load_hex_file(const std::string& name, const memory_image& start)
{
    // Starts from a copy of start, so tests can see which bytes a failing load leaves.
    model_result result{start, 0, ""};
    std::FILE* stream = std::fopen(name.c_str(), "r");
    if (stream == nullptr) {
        result.status = -1;
        result.message = "Error: Can't open file `" + name + "`.\r\n";
        return result;
    }
    std::uint32_t upper = 0;
    long long line = 0;
    std::string piece;
    step outcome = step::next_line;
    while (outcome == step::next_line && read_piece(stream, piece)) {
        ++line;
        if (piece[0] == ':') {
            outcome = apply_record(piece, upper, result.image);
        }
    }
    // line is the number of the piece that stopped the load. A read error is reported after the
    // last piece counted.
    if (outcome == step::too_short) {
        result.message = line_message("Record too short", name, "at", line);
    } else if (outcome == step::bad_checksum) {
        result.message = line_message("Bad checksum", name, "at", line);
    } else if (outcome == step::next_line && std::ferror(stream) != 0) {
        result.message = line_message("Could not read file", name, "after", line);
    }
    result.status = result.message.empty() ? 0 : -1;
    std::fclose(stream);
    return result;
}
