// web/: the browser edition. The converter's own code, compiled to
// WebAssembly, runs one conversion per Web Worker; the page only shows what
// it returns (docs/web.md).

#ifndef ORVANE_WEB_LOCATION_SOURCES_H
#define ORVANE_WEB_LOCATION_SOURCES_H

#include "hex/load_report.h"
#include "image/memory_image.h"

#include <array>
#include <cstdint>
#include <string>

// Where each location's value came from. The numbers are what the page's map
// draws, one colour each.
enum location_source : std::uint8_t {
    source_none = 0,               // no file gave it: it keeps the image's 0
    source_first = 1,              // the first file alone
    source_second = 2,             // the second file alone
    source_second_over_first = 3,  // both: the second file's byte replaced the first's
};

using location_sources = std::array<std::uint8_t, image_size>;

// Each location's source, from the reports of the first and the second load.
void find_location_sources(const load_report& first, const load_report& second, location_sources& sources);

// The name a row gives a source: "no file", "first file", "second file" or
// "second file over the first".
const char* location_source_name(std::uint8_t source);

// One line per run of neighbouring locations with the same source, from the
// first location to the last, as "0000-00FF first file".
std::string location_source_rows(const location_sources& sources);

#endif
