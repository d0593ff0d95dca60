#ifndef ORVANE_HEX_PIECE_READER_H
#define ORVANE_HEX_PIECE_READER_H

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
    char block[read_block_size];
};

void start_piece_reader(piece_reader& reader, std::FILE* stream);

// Sets piece to the next piece and returns its length (1 to 1023); returns 0
// once the stream is exhausted. The piece stays valid until the next call.
std::size_t next_piece(piece_reader& reader, const char*& piece);

#endif
