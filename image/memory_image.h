// image/: the memory image, the one type the loader and the writer share.

#ifndef ORVANE_IMAGE_MEMORY_IMAGE_H
#define ORVANE_IMAGE_MEMORY_IMAGE_H

#include <array>
#include <cstddef>
#include <cstdint>

// The target memory: 16384 locations of 8 bits, 0x0000 to 0x3FFF. The HEX loader
// writes it, the MIF writer reads it; a value-initialised image is all zero.
constexpr std::size_t image_size = 16384;
constexpr std::uint32_t image_address_mask = image_size - 1;
constexpr unsigned image_width_bits = 8;

// Hexadecimal digits that write every address of the image (0000 to 3FFF).
constexpr int image_address_digits = 4;

using memory_image = std::array<std::uint8_t, image_size>;

#endif
