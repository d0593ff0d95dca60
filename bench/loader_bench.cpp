// The loader's throughput in MB/s on generated files of growing size, read
// from the page cache: the time is the loader's own, not the disk's.

#include "hex/load_hex_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A generated file of about size bytes; the caller removes it.
std::string generate_file(long size)
{
    const char* base = std::getenv("TMPDIR");
    const std::string path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orvane-bench-" +
                             std::to_string(getpid()) + ".hex";
    const std::string command = std::string(ORVANE_GENERATOR) + " " + std::to_string(size) + " 1 > " + path;
    if (std::system(command.c_str()) != 0) {
        std::abort();
    }
    return path;
}

void load_generated_file(benchmark::State& state)
{
    const std::string path = generate_file(state.range(0));
    struct stat status {};
    stat(path.c_str(), &status);
    static memory_image image;
    for (auto _ : state) {
        if (load_hex_file(open_hex_file(path.c_str()), path.c_str(), image) != 0) {
            state.SkipWithError("the generated file did not load");
            break;
        }
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * status.st_size);
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(load_generated_file)->Arg(40 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
