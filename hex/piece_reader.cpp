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
    reader.block[reader.end] = '\0'; // no line feed, whatever an earlier file left there
    if (got < wanted) {
        reader.drained = true;
    }
}

// Two searches that each run at the speed of memchr: for the first LF, then
// for a CR before it.
std::size_t search_piece_length(const char* text, std::size_t limit, std::size_t known_without_line_end)
{
    const char* const from = text + known_without_line_end;
    const auto* line_feed = static_cast<const char*>(std::memchr(from, '\n', limit - known_without_line_end));
    const char* const searched_end = line_feed != nullptr ? line_feed : text + limit;
    const auto* carriage_return =
        static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(searched_end - from)));
    const char* const line_end = carriage_return != nullptr ? carriage_return : line_feed;
    if (line_end == nullptr) {
        return limit;
    }
    const auto at = static_cast<std::size_t>(line_end - text);
    return at + line_end_length(text, at);
}
