#ifndef ORVANE_HEX_HEX_TEXT_SSE2_H
#define ORVANE_HEX_HEX_TEXT_SSE2_H

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
// decode_hex_pairs's result, 32 characters to 16 bytes a step: it reads up to
// 32 characters past the text and writes up to 16 bytes past out + count.
long decode_hex_text_sse2(const char* text, std::size_t count, std::uint8_t* out);
#endif

#endif
