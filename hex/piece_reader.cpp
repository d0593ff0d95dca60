#include "hex/piece_reader.h"

#include <cstring>

void start_piece_reader(piece_reader& reader, std::FILE* stream)
{
    reader.stream = stream;
    reader.start = 0;
    reader.end = 0;
    reader.drained = false;
}

// A short read means end of file or an error; the caller tells them apart with
// ferror.
void refill_piece_reader(piece_reader& reader)
{
    const std::size_t kept = reader.end - reader.start;
    std::memmove(reader.block, reader.block + reader.start, kept);
    reader.start = 0;
    reader.end = kept;
    const std::size_t wanted = read_block_size - kept;
    const std::size_t got = std::fread(reader.block + kept, 1, wanted, reader.stream);
    reader.end += got;
    if (got < wanted) {
        reader.drained = true;
    }
}

std::size_t search_piece_length(const char* text, std::size_t limit, std::size_t known_without_line_feed)
{
    const std::size_t from = known_without_line_feed;
    const void* line_feed = std::memchr(text + from, '\n', limit - from);
    return line_feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - text) + 1 : limit;
}
