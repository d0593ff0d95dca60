#ifndef ORVANE_HEX_LOAD_REPORT_H
#define ORVANE_HEX_LOAD_REPORT_H

#include "image/memory_image.h"

#include <array>
#include <cstdint>

// What one file's load gave the image, for a caller that shows it (the
// browser page): which locations its records wrote, and how many of the bytes
// it stored came from addresses past the image's last location and so folded
// onto lower ones. The command line passes none and prints nothing of it.
struct load_report {
    std::array<std::uint8_t, image_size> written; // 1 where a record of the file stored a byte
    unsigned long long folded_bytes;
};

// An empty report: nothing written, nothing folded.
inline void clear_load_report(load_report& report)
{
    report.written.fill(0);
    report.folded_bytes = 0;
}

// Notes that a record stored count bytes from location first on, its first
// byte's address before the reduction to the image being unreduced_first.
inline void note_stored_bytes(load_report& report, std::uint32_t unreduced_first, std::uint32_t first,
                              std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        report.written[first + i] = 1;
    }
    if (unreduced_first >= image_size) {
        report.folded_bytes += count;
    }
}

#endif
