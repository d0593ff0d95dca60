#ifndef ORVANE_HEX_HEX_TEXT_H
#define ORVANE_HEX_HEX_TEXT_H

// Decoding a record's data, a run of hex text, in bulk, and the one place that
// chooses how. Every way gives exactly what decode_hex_pairs (hex_decode.h)
// gives:
//   - SSE2, 32 characters a step (hex_text_sse2.h): every x86-64 processor
//     has it, so it is chosen while compiling; elsewhere decode_hex_pairs;
//   - AVX2, 64 characters a step (hex_text_avx2.h): chosen at run time, where
//     the processor has it and the system saves its registers.

#include "hex/hex_text_sse2.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// How far past the text a decoding may read (the values there do not matter)
// and past out + count it may write.
constexpr std::size_t hex_text_read_slack = 64;
constexpr std::size_t hex_text_write_slack = 32;

// decode_hex_pairs's result, by the way compiled in for every processor of
// this kind. It may read and write into the slack.
long decode_hex_text(const char* text, std::size_t count, std::uint8_t* out);

// Records of 16 to 32 data bytes, the sizes toolchains write, are copied with
// two overlapping 16-byte moves rather than a library call for each record.
inline void copy_decoded_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count)
{
    if (count >= 16 && count <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + count - 16, from + count - 16, 16);
    } else {
        std::memcpy(to, from, count);
    }
}

// As decode_hex_text, but it writes exactly count bytes at out, and nothing at
// all when a character is not a hex digit: out may be the memory image. It
// still reads into the slack. Every path has its own store_hex_text, told
// apart by the first argument, which holds what the path needs prepared
// (constants, for the vector paths); a caller makes it with make_hex_store.
//
// baseline_hex_store is the path for every processor of this kind: SSE2 on
// x86-64, a pair at a time elsewhere.
template <typename hex_store>
hex_store make_hex_store();
#if defined(__SSE2__)
using baseline_hex_store = sse2_hex_store;
template <>
inline sse2_hex_store make_hex_store<sse2_hex_store>()
{
    return make_sse2_hex_store();
}
#else
struct baseline_hex_store {};
template <>
inline baseline_hex_store make_hex_store<baseline_hex_store>()
{
    return {};
}
long store_hex_text(const baseline_hex_store& path, const char* text, std::size_t count, std::uint8_t* out);
#endif

// The AVX2 path is compiled in on x86-64 Linux with a C library that tells
// which processor features it found (glibc 2.33 and later). The Windows build
// keeps to SSE2: its compilers cannot be trusted to align the stack for the
// 32-byte registers.
#if defined(__x86_64__) && defined(__linux__) && __has_include(<sys/platform/x86.h>)
#define ORVANE_HEX_TEXT_AVX2 1
#else
#define ORVANE_HEX_TEXT_AVX2 0
#endif

// Whether the AVX2 path is to be used: compiled in, the processor has AVX2,
// the system saves its registers, and no test turned it off. It costs no
// processor query: the C library has made its own at start-up.
bool avx2_hex_text_chosen();

// For tests and benchmarks only: false makes every load take the baseline
// path, true gives the choice back to the processor.
void allow_avx2_hex_text(bool allowed);

#endif
