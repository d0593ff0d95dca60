#ifndef ORVANE_HEX_HEX_TEXT_AVX2_H
#define ORVANE_HEX_HEX_TEXT_AVX2_H

// The AVX2 path: 64 characters to 32 bytes a step, by the same rules as the
// SSE2 steps in hex_text_sse2.cpp. Only code compiled for AVX2 may call these
// functions, and only once avx2_hex_text_chosen() (hex_text.h) said yes.

#include "hex/hex_text.h"

#if ORVANE_HEX_TEXT_AVX2
#include <immintrin.h>
#include <initializer_list>

#define ORVANE_AVX2 __attribute__((target("avx2")))

// The decoding's constants. The loader makes them before its loops over
// records and hands them to every record. The empty asm statements hide their
// values from the compiler: seeing them, it would build each one again for
// every record instead of holding it in a register.
struct avx2_hex_store {
    __m256i zero_character;
    __m256i case_bit;
    __m256i letter_a;
    __m256i ten;
    __m256i six;
    __m256i upper_half_bits;
    __m256i pair_weights;
    __m256i zero;
};

template <>
ORVANE_AVX2 inline avx2_hex_store make_hex_store<avx2_hex_store>()
{
    avx2_hex_store store{_mm256_set1_epi8('0'), _mm256_set1_epi8(0x20), _mm256_set1_epi8('a'),
                         _mm256_set1_epi8(10),  _mm256_set1_epi8(6),    _mm256_set1_epi8(static_cast<char>(0xF0)),
                         _mm256_set1_epi16(0x0110), _mm256_setzero_si256()};
    for (__m256i* constant : {&store.zero_character, &store.case_bit, &store.letter_a, &store.ten, &store.six,
                              &store.upper_half_bits, &store.pair_weights, &store.zero}) {
        __asm__("" : "+x"(*constant));
    }
    return store;
}

// The value of each of 32 characters as a hex digit, and in check a byte whose
// upper four bits are clear exactly for the hex digits of either case. With
// c - '0' and (c | 0x20) - 'a' taken as unsigned bytes, a decimal digit leaves
// the first below 10 and a letter a to f the second below 6. The second plus
// 10 (saturating, so nothing wraps) is below 16 only for those letters, and
// the first plus 6 (saturating) only for the decimal digits; the smaller of
// the first and the second plus 10 is the digit's value.
ORVANE_AVX2 inline __m256i avx2_digit_values(const avx2_hex_store& k, __m256i c, __m256i& check)
{
    const __m256i from_zero = _mm256_sub_epi8(c, k.zero_character);
    const __m256i from_a = _mm256_sub_epi8(_mm256_or_si256(c, k.case_bit), k.letter_a);
    const __m256i letter_value = _mm256_adds_epu8(from_a, k.ten);
    check = _mm256_min_epu8(_mm256_adds_epu8(from_zero, k.six), letter_value);
    return _mm256_min_epu8(from_zero, letter_value);
}

// Whether every check byte has its upper four bits clear.
ORVANE_AVX2 inline bool avx2_all_digits(const avx2_hex_store& k, __m256i checks)
{
    return _mm256_testz_si256(checks, k.upper_half_bits) != 0;
}

// Sixty-four characters at text to 32 bytes. Each 16-bit lane holds a pair,
// the first digit's value in the low byte: multiplied by 16 and 1 and added,
// they make the byte. The pack works within each half of the register, so the
// quarters come out as bytes 0-7, 16-23, 8-15, 24-31 until the permutation.
struct avx2_step {
    __m256i bytes;
    __m256i check_low;  // of the first 32 characters
    __m256i check_high; // of the second 32
};

ORVANE_AVX2 inline avx2_step avx2_decode_step(const avx2_hex_store& k, const char* text)
{
    avx2_step step;
    const __m256i low =
        avx2_digit_values(k, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)), step.check_low);
    const __m256i high =
        avx2_digit_values(k, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32)), step.check_high);
    const __m256i packed =
        _mm256_packus_epi16(_mm256_maddubs_epi16(low, k.pair_weights), _mm256_maddubs_epi16(high, k.pair_weights));
    step.bytes = _mm256_permute4x64_epi64(packed, 0xD8);
    return step;
}

// The low 8 bits of a sum of bytes from the byte sums of its two halves.
ORVANE_AVX2 inline long avx2_sum_of_halves(__m128i halves)
{
    return (_mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves))) & 0xFF;
}

// The low 8 bits of the sum of 32 bytes.
ORVANE_AVX2 inline long avx2_sum(const avx2_hex_store& k, __m256i bytes)
{
    const __m256i quarters = _mm256_sad_epu8(bytes, k.zero);
    return avx2_sum_of_halves(_mm_add_epi64(_mm256_castsi256_si128(quarters), _mm256_extracti128_si256(quarters, 1)));
}

// decode_hex_pairs's result, in steps of 64 characters (hex_text_avx2.cpp). It
// reads up to 62 characters past the text and writes up to 31 bytes past
// out + count.
ORVANE_AVX2 long decode_hex_text_avx2(const avx2_hex_store& k, const char* text, std::size_t count,
                                      std::uint8_t* out);

// store_hex_text's twin for any count (hex_text_avx2.cpp).
ORVANE_AVX2 long store_hex_text_avx2_steps(const avx2_hex_store& k, const char* text, std::size_t count,
                                           std::uint8_t* out);

// The same two for callers that are not compiled for AVX2 (the tests): they
// make the constants at every call.
long decode_hex_text_avx2(const char* text, std::size_t count, std::uint8_t* out);
long store_hex_text_avx2(const char* text, std::size_t count, std::uint8_t* out);

// store_hex_text's twin. The records of 32 and 16 data bytes, the sizes
// toolchains write, have cases of their own: one step, no masks, nothing read
// past their data, and their bytes stored straight to out once they are known
// to be digits.
ORVANE_AVX2 inline long store_hex_text(const avx2_hex_store& k, const char* text, std::size_t count,
                                       std::uint8_t* out)
{
    if (count == 32) {
        const avx2_step step = avx2_decode_step(k, text);
        if (!avx2_all_digits(k, _mm256_or_si256(step.check_low, step.check_high))) {
            return -1;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), step.bytes);
        return avx2_sum(k, step.bytes);
    }
    if (count == 16) {
        // The 16 pairs as 16-bit values, bytes 0-7 in the low half of the
        // register and 8-15 in the high half; one pack of the halves.
        __m256i check;
        const __m256i values =
            avx2_digit_values(k, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)), check);
        if (!avx2_all_digits(k, check)) {
            return -1;
        }
        const __m256i pairs = _mm256_maddubs_epi16(values, k.pair_weights);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        return avx2_sum_of_halves(_mm_sad_epu8(bytes, _mm256_castsi256_si128(k.zero)));
    }
    return store_hex_text_avx2_steps(k, text, count, out);
}

#endif

#endif
