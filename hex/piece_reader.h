#ifndef ORVANE_HEX_PIECE_READER_H
#define ORVANE_HEX_PIECE_READER_H

#include "hex/hex_decode.h"

#include <cstddef>
#include <cstdio>

// Splits a text stream into the pieces the loader handles as lines: at most
// 1023 characters each, ending after a line feed (which stays in the piece) or
// at the end of the stream. A physical line longer than 1023 characters thus
// yields several pieces, each counted as a line of its own; files written by
// the historic line-buffer reader of this tool depend on that counting.
//
// The stream is read in large blocks, so the cost per piece is a search for
// the line feed, and memory stays fixed however long the input or its lines.
constexpr std::size_t max_piece_length = 1023;
constexpr std::size_t read_block_size = std::size_t{64} * 1024;

struct piece_reader {
    std::FILE* stream;
    std::size_t start; // first byte not yet handed out
    std::size_t end;   // one past the last byte read into the block
    bool drained;      // the stream reported its end or an error
    // The slack past the block lets the decoding of a record's fields read
    // a little beyond a record that ends at the block's end.
    char block[read_block_size + hex_read_slack];
};

void start_piece_reader(piece_reader& reader, std::FILE* stream);

// Moves the unread tail to the front of the block and fills the rest.
void refill_piece_reader(piece_reader& reader);

// Sets text to the next unread characters and returns how many of them the
// next piece may span: max_piece_length, or fewer at the end of the stream;
// 0 once the stream is exhausted. The text stays valid until take_piece.
inline std::size_t peek_piece(piece_reader& reader, const char*& text)
{
    if (reader.end - reader.start < max_piece_length && !reader.drained) {
        refill_piece_reader(reader);
    }
    const std::size_t available = reader.end - reader.start;
    text = reader.block + reader.start;
    return available < max_piece_length ? available : max_piece_length;
}

// The length of the piece at text, given the limit peek_piece returned and a
// count of leading characters already known to hold no line feed.
std::size_t search_piece_length(const char* text, std::size_t limit, std::size_t known_without_line_feed);

// The same; a record's line usually ends right after its checksum, in LF or
// CR LF, which is tested here without a call, and only within the limit.
inline std::size_t piece_length(const char* text, std::size_t limit, std::size_t known_without_line_feed)
{
    const std::size_t at = known_without_line_feed;
    if (at < limit && text[at] == '\n') {
        return at + 1;
    }
    if (at + 1 < limit && text[at] == '\r' && text[at + 1] == '\n') {
        return at + 2;
    }
    return search_piece_length(text, limit, known_without_line_feed);
}

// Moves past a piece of the given length.
inline void take_piece(piece_reader& reader, std::size_t length)
{
    reader.start += length;
}

#endif
