// The MIF writer's time per image: the whole text formatted and handed to a
// stream on /dev/null, so the time is the formatting and the library's write.

#include "mif/write_mif.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void write_image(benchmark::State& state)
{
    static memory_image image;
    for (std::size_t location = 0; location < image_size; ++location) {
        image[location] = static_cast<std::uint8_t>(location * 131 + 7);
    }
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        if (write_mif(sink, image) != 0) {
            state.SkipWithError("the stream refused the text");
            break;
        }
    }
    std::fclose(sink);
}

} // namespace

BENCHMARK(write_image)->Unit(benchmark::kMicrosecond);
