#include "web/location_sources.h"

#include <cstdio>

void find_location_sources(const load_report& first, const load_report& second, location_sources& sources)
{
    for (std::size_t i = 0; i < image_size; ++i) {
        sources[i] = static_cast<std::uint8_t>(first.written[i] | second.written[i] << 1U);
    }
}

const char* location_source_name(std::uint8_t source)
{
    switch (source) {
    case source_first:
        return "first file";
    case source_second:
        return "second file";
    case source_second_over_first:
        return "second file over the first";
    default:
        return "no file";
    }
}

namespace {

void append_row(std::string& rows, std::size_t first, std::size_t last, std::uint8_t source)
{
    // Room for two numbers of any std::size_t (16 digits each), the dash, the
    // space and the end: an optimised build with -Werror checks the format
    // against the whole range of the type, not the image's four digits.
    char range[2 * 16 + 3];
    std::snprintf(range, sizeof range, "%0*zX-%0*zX ", image_address_digits, first, image_address_digits, last);
    rows += range;
    rows += location_source_name(source);
    rows += '\n';
}

} // namespace

std::string location_source_rows(const location_sources& sources)
{
    std::string rows;
    std::size_t run_start = 0;
    for (std::size_t i = 1; i <= image_size; ++i) {
        if (i == image_size || sources[i] != sources[run_start]) {
            append_row(rows, run_start, i - 1, sources[run_start]);
            run_start = i;
        }
    }
    return rows;
}
