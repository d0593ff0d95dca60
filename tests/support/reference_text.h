#ifndef ORVANE_TESTS_SUPPORT_REFERENCE_TEXT_H
#define ORVANE_TESTS_SUPPORT_REFERENCE_TEXT_H

#include "image/memory_image.h"

#include <cstdint>
#include <string>
#include <vector>

// The texts a test expects, formatted here independently of the program's
// loader and writer, so that a fault in either cannot hide itself.

// One Intel HEX record with a correct checksum, without a line end.
std::string hex_record(unsigned address, unsigned type, const std::vector<std::uint8_t>& data);

// The MIF text an image must give.
std::string expected_mif(const memory_image& image);

#endif
