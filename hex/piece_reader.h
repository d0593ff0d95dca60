#ifndef ORVANE_HEX_PIECE_READER_H
#define ORVANE_HEX_PIECE_READER_H

#include "hex/hex_decode.h"

#include <cstddef>
#include <cstdio>

// Splits a text stream into the pieces the loader handles as lines. A line
// ends in a line feed, in a carriage return and a line feed, or in a carriage
// return alone: a file written with CR line ends, as classic Mac OS wrote
// text, read as one line would lose every record after its first. A piece
// ends after its line end (which stays in the piece) or at the end of the
// stream, and holds at most 1023 characters, a CR LF counting as one, as a
// Windows text stream delivers it. A physical line longer than that thus
// yields several pieces, each counted as a line of its own; files written by
// the historic line-buffer reader of this tool depend on that counting, and
// it is the same on every system.
//
// The stream is read in large blocks, so the cost per piece is a search for
// the line end, and memory stays fixed however long the input or its lines.
constexpr std::size_t max_piece_length = 1023;
constexpr std::size_t read_block_size = std::size_t{64} * 1024;

struct piece_reader {
    std::FILE* stream;
    std::size_t start; // first byte not yet handed out
    std::size_t end;   // one past the last byte read into the block
    bool drained;      // the stream reported its end or an error
    // The byte just past what was read holds a NUL (see peek_piece). The
    // slack past the block gives it room when the block is full, and lets
    // the decoding of a record's fields read a little beyond a record that
    // ends at the block's end.
    char block[read_block_size + hex_read_slack];
};

void start_piece_reader(piece_reader& reader, std::FILE* stream);

// Moves the unread tail to the front of the block and fills the rest.
void refill_piece_reader(piece_reader& reader);

// Sets text to the next unread characters and returns how many of them the
// next piece may span: max_piece_length, or fewer at the end of the stream;
// 0 once the stream is exhausted. The character at text[limit] can always be
// read, so that a CR that is the piece's last character can be told from the
// first half of a CR LF: it is the stream's next character, or a NUL where the
// stream ends. For that the block is refilled while it holds fewer than
// max_piece_length + 1 characters. The text stays valid until take_piece.
inline std::size_t peek_piece(piece_reader& reader, const char*& text)
{
    if (reader.end - reader.start <= max_piece_length && !reader.drained) {
        refill_piece_reader(reader);
    }
    const std::size_t available = reader.end - reader.start;
    text = reader.block + reader.start;
    return available < max_piece_length ? available : max_piece_length;
}

// The length of a line end whose first character is at text[at], a CR or a
// LF: a CR followed by a LF is one line end, even when the CR is the last
// character a piece may span.
inline std::size_t line_end_length(const char* text, std::size_t at)
{
    return text[at] == '\r' && text[at + 1] == '\n' ? 2 : 1;
}

// The length of the piece at text, given the limit peek_piece returned and a
// count of leading characters already known to hold no CR or LF.
std::size_t search_piece_length(const char* text, std::size_t limit, std::size_t known_without_line_end);

// The same; a record's line usually ends right after its checksum, in LF or
// CR LF, which is tested here without a call.
inline std::size_t piece_length(const char* text, std::size_t limit, std::size_t known_without_line_end)
{
    const std::size_t at = known_without_line_end;
    if (at < limit && text[at] == '\n') {
        return at + 1;
    }
    if (at < limit && text[at] == '\r') {
        return at + line_end_length(text, at);
    }
    return search_piece_length(text, limit, known_without_line_end);
}

// The length of the line end a piece of the given length ends in: 2 for CR
// LF, 1 for LF or CR alone, 0 for a piece cut by the length limit or by the
// end of the stream.
inline std::size_t line_end_length_of_piece(const char* piece, std::size_t length)
{
    if (length >= 2 && piece[length - 2] == '\r' && piece[length - 1] == '\n') {
        return 2;
    }
    return length >= 1 && (piece[length - 1] == '\n' || piece[length - 1] == '\r') ? 1 : 0;
}

// Moves past a piece of the given length.
inline void take_piece(piece_reader& reader, std::size_t length)
{
    reader.start += length;
}

#endif
