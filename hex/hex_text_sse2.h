#ifndef ORVANE_HEX_HEX_TEXT_SSE2_H
#define ORVANE_HEX_HEX_TEXT_SSE2_H

// The SSE2 path: 32 characters to 16 bytes a step. Every x86-64 processor has
// SSE2, so there it is the path for every processor (hex_text.h).

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <initializer_list>

// The decoding's constants. The loader makes them before its loops over
// records and hands them to every record. The empty asm statements hide their
// values from the compiler, which would otherwise build each one again for
// every record instead of holding it in a register.
struct sse2_hex_store {
    __m128i zero_character;
    __m128i case_bit;
    __m128i letter_a;
    __m128i ten;
    __m128i six;
    __m128i upper_half_bits;
    __m128i pair_multiplier;
    __m128i zero;
};

inline sse2_hex_store make_sse2_hex_store()
{
    sse2_hex_store store{_mm_set1_epi8('0'), _mm_set1_epi8(0x20), _mm_set1_epi8('a'),
                         _mm_set1_epi8(10),  _mm_set1_epi8(6),    _mm_set1_epi8(static_cast<char>(0xF0)),
                         _mm_set1_epi16(0x1001), _mm_setzero_si128()};
    for (__m128i* constant : {&store.zero_character, &store.case_bit, &store.letter_a, &store.ten, &store.six,
                              &store.upper_half_bits, &store.pair_multiplier, &store.zero}) {
        __asm__("" : "+x"(*constant));
    }
    return store;
}

// The value of each of sixteen characters as a hex digit, and in check a byte
// whose upper four bits are clear exactly for the hex digits of either case.
// With c - '0' and (c | 0x20) - 'a' taken as unsigned bytes, a decimal digit
// leaves the first below 10 and a letter a to f the second below 6. The second
// plus 10 (saturating, so nothing wraps) is below 16 only for those letters,
// and the first plus 6 (saturating) only for the decimal digits; the smaller
// of the first and the second plus 10 is the digit's value.
inline __m128i sse2_digit_values(const sse2_hex_store& k, __m128i c, __m128i& check)
{
    const __m128i from_zero = _mm_sub_epi8(c, k.zero_character);
    const __m128i from_a = _mm_sub_epi8(_mm_or_si128(c, k.case_bit), k.letter_a);
    const __m128i letter_value = _mm_adds_epu8(from_a, k.ten);
    check = _mm_min_epu8(_mm_adds_epu8(from_zero, k.six), letter_value);
    return _mm_min_epu8(from_zero, letter_value);
}

// Joins the pairs of digit values into bytes. Within each 16-bit lane the
// first digit lies in the low byte and the second in the high byte; times
// 0x1001 adds the first digit, moved up by 12 bits, to the lane, which leaves
// 16 * first + second in the high byte.
inline __m128i sse2_join_pairs(const sse2_hex_store& k, __m128i values)
{
    return _mm_srli_epi16(_mm_mullo_epi16(values, k.pair_multiplier), 8);
}

// Whether every check byte has its upper four bits clear.
inline bool sse2_all_digits(const sse2_hex_store& k, __m128i checks)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(checks, k.upper_half_bits), k.zero)) == 0xFFFF;
}

// The low 8 bits of the sum of 16 bytes.
inline long sse2_sum(const sse2_hex_store& k, __m128i bytes)
{
    const __m128i halves = _mm_sad_epu8(bytes, k.zero);
    return (_mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves))) & 0xFF;
}

// Thirty-two characters at text to sixteen bytes with two loads and one pack.
struct sse2_step {
    __m128i bytes;
    __m128i check_low;  // of the first sixteen characters
    __m128i check_high; // of the second sixteen
};

inline sse2_step sse2_decode_step(const sse2_hex_store& k, const char* text)
{
    sse2_step step;
    const __m128i low =
        sse2_digit_values(k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), step.check_low);
    const __m128i high =
        sse2_digit_values(k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16)), step.check_high);
    step.bytes = _mm_packus_epi16(sse2_join_pairs(k, low), sse2_join_pairs(k, high));
    return step;
}

// decode_hex_pairs's result, in steps (hex_text_sse2.cpp): it reads up to 32
// characters past the text and writes up to 16 bytes past out + count.
long decode_hex_text_sse2(const char* text, std::size_t count, std::uint8_t* out);

// store_hex_text's twin for any count (hex_text_sse2.cpp).
long store_hex_text_sse2_steps(const char* text, std::size_t count, std::uint8_t* out);

// store_hex_text for this path. The records of 32 and 16 data bytes, the sizes
// toolchains write, have cases of their own: whole steps, no masks, nothing
// read past their data, and their bytes stored straight to out once they are
// known to be digits.
inline long store_hex_text(const sse2_hex_store& k, const char* text, std::size_t count, std::uint8_t* out)
{
    if (count == 32) {
        const sse2_step first = sse2_decode_step(k, text);
        const sse2_step second = sse2_decode_step(k, text + 32);
        const __m128i checks = _mm_or_si128(_mm_or_si128(first.check_low, first.check_high),
                                            _mm_or_si128(second.check_low, second.check_high));
        if (!sse2_all_digits(k, checks)) {
            return -1;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first.bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second.bytes);
        return sse2_sum(k, _mm_add_epi8(first.bytes, second.bytes));
    }
    if (count == 16) {
        const sse2_step step = sse2_decode_step(k, text);
        if (!sse2_all_digits(k, _mm_or_si128(step.check_low, step.check_high))) {
            return -1;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), step.bytes);
        return sse2_sum(k, step.bytes);
    }
    return store_hex_text_sse2_steps(text, count, out);
}
#endif

#endif
