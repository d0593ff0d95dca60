// The loader against the plain line-at-a-time model on arbitrary bytes: the
// same status, the same image (from a start that is not all zero, so a missing
// store shows) and the same message, line number included.

#include "fuzz_files.h"
#include "support/scratch.h"
#include "hex/load_hex_file.h"
#include "tests/support/line_model.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const std::string& capture_path()
{
    static const std::string path = fuzz_directory() + "/stdout.txt";
    return path;
}

// The loader prints on standard output; it goes to a file the check reads.
std::string load_and_capture(const std::string& input, memory_image& image, int& status)
{
    std::rewind(stdout);
    if (ftruncate(fileno(stdout), 0) != 0) {
        std::abort();
    }
    status = load_hex_file(open_hex_file(input.c_str()), input.c_str(), image);
    std::fflush(stdout);
    return read_file(capture_path());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (std::freopen(capture_path().c_str(), "w", stdout) == nullptr) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz_directory() + "/input.hex";
    write_fuzz_file(path, data, size);
    static memory_image start;
    static memory_image image;
    for (std::size_t location = 0; location < image_size; ++location) {
        start[location] = static_cast<std::uint8_t>(location * 7 + 1);
    }
    const model_result expected = model_load_hex_file(path, start);
    image = start;
    int status = 0;
    const std::string message = load_and_capture(path, image, status);
    if (status != expected.status || message != expected.message || image != expected.image) {
        std::fprintf(stderr, "loader: %d '%s'\nmodel:  %d '%s'\nimages %s\n", status, message.c_str(),
                     expected.status, expected.message.c_str(), image == expected.image ? "agree" : "differ");
        std::abort();
    }
    return 0;
}
