// The Intel HEX loader on arbitrary bytes. Besides the sanitizers' checks:
// the same bytes loaded again after a prefix of comment lines must give the
// same status and the same image. The prefix is just under 64 KiB long, so
// the input then lies across the boundary between the loader's first and
// second read block, which inputs of fuzzing size would never reach; loading
// twice also shows that nothing of one file leaks into the next.

#include "fuzz_files.h"
#include "hex/load_hex_file.h"

#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t read_block = 65536;

// Lines of 99 'x' and a line feed, the last one cut short, length bytes in all
// (length > 0); the last byte is a line feed, so the input starts a line.
std::string comment_lines(std::size_t length)
{
    std::string text(length, 'x');
    for (std::size_t end = 99; end < length; end += 100) {
        text[end] = '\n';
    }
    text[length - 1] = '\n';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz_directory() + "/input.hex";
    static memory_image plain;
    static memory_image shifted;
    write_fuzz_file(path, data, size);
    plain.fill(0);
    const int plain_status = load_hex_file(open_hex_file(path.c_str()), path.c_str(), plain);

    std::string moved = comment_lines(read_block - 1 - size % 1100);
    moved.append(reinterpret_cast<const char*>(data), size);
    write_fuzz_file(path, reinterpret_cast<const std::uint8_t*>(moved.data()), moved.size());
    shifted.fill(0);
    const int shifted_status = load_hex_file(open_hex_file(path.c_str()), path.c_str(), shifted);

    if ((plain_status != 0 && plain_status != -1) || plain_status != shifted_status || plain != shifted) {
        std::abort();
    }
    return 0;
}
