// The Intel HEX loader on arbitrary bytes. Besides the sanitizers' checks, the
// same file loaded twice must give the same status and the same image: the
// loader keeps its read block between calls, and nothing of one file may leak
// into the next.

#include "fuzz_files.h"
#include "hex/load_hex_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz_directory() + "/input.hex";
    write_fuzz_file(path, data, size);
    static memory_image first;
    static memory_image second;
    first.fill(0);
    second.fill(0);
    const int first_status = load_hex_file(path.c_str(), first);
    const int second_status = load_hex_file(path.c_str(), second);
    if (first_status != second_status || first != second || (first_status != 0 && first_status != -1)) {
        std::abort();
    }
    return 0;
}
