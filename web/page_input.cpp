#include "web/page_input.h"

#include <cstdint>
#include <sys/types.h>

extern "C" {
// Copies up to size bytes of the input at its read position into buffer and
// returns how many, 0 at its end, or -1 where the browser would not read it.
// The worker may answer later, after a slice of the file has arrived: the
// module then waits, without blocking the worker, and goes on with the answer.
int web_read_input(int input, char* buffer, std::size_t size);
}

namespace {

ssize_t read_page_input(void* cookie, char* buffer, std::size_t size)
{
    return web_read_input(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)), buffer, size);
}

} // namespace

std::FILE* open_page_input(int input)
{
    const cookie_io_functions_t functions{read_page_input, nullptr, nullptr, nullptr};
    std::FILE* stream = fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(input)), "r", functions);
    if (stream != nullptr) {
        // As open_hex_file does: the loader reads in blocks of its own.
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    return stream;
}
