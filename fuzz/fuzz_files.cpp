#include "fuzz_files.h"

#include "support/scratch.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Run at a normal end (libFuzzer exits when its time is up); after a finding
// the files stay for a look.
void remove_fuzz_directory()
{
    remove_tree(fuzz_directory());
}

} // namespace

const std::string& fuzz_directory()
{
    static const std::string directory = make_scratch_directory();
    // Registered once the name is complete, so it runs before the name is
    // destroyed at the end.
    static const bool removed_at_exit = std::atexit(remove_fuzz_directory) == 0;
    (void)removed_at_exit;
    return directory;
}

void write_fuzz_file(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        std::abort();
    }
}

void silence_standard_output()
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
}
