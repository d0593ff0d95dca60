#include "hex/hex_text_sse2.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// The value of each of sixteen characters as a hex digit, and in check a
// byte that is below 16 exactly for the hex digits of either case. With
// c - '0' and (c | 0x20) - 'a' taken as unsigned bytes, a decimal digit leaves
// the first below 10 and a letter a to f the second below 6. The second plus
// 10 (saturating, so nothing wraps) is below 16 only for those letters, and
// the first plus 6 (saturating) only for the decimal digits; the smaller of
// the first and the second plus 10 is the digit's value.
inline __m128i digit_values(__m128i c, __m128i& check)
{
    const __m128i from_zero = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i from_a = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i letter_value = _mm_adds_epu8(from_a, _mm_set1_epi8(10));
    check = _mm_min_epu8(_mm_adds_epu8(from_zero, _mm_set1_epi8(6)), letter_value);
    return _mm_min_epu8(from_zero, letter_value);
}

// Joins the pairs of digit values into bytes. Within each 16-bit lane the
// first digit lies in the low byte and the second in the high byte; times
// 0x1001 adds the first digit, moved up by 12 bits, to the lane, which leaves
// 16 * first + second in the high byte.
inline __m128i join_pairs(__m128i values)
{
    return _mm_srli_epi16(_mm_mullo_epi16(values, _mm_set1_epi16(0x1001)), 8);
}

struct decoded_step {
    __m128i bytes;
    __m128i check_low;  // of the first sixteen characters
    __m128i check_high; // of the second sixteen
};

// Thirty-two characters to sixteen bytes with two loads and one pack.
inline decoded_step decode_step(const char* text, std::uint8_t* out)
{
    decoded_step step;
    const __m128i low = digit_values(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), step.check_low);
    const __m128i high = digit_values(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16)), step.check_high);
    step.bytes = _mm_packus_epi16(join_pairs(low), join_pairs(high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), step.bytes);
    return step;
}

// The first n bytes of a vector set, the rest clear, for n from 0 to 32.
__m128i first_bytes_mask(std::size_t n)
{
    static const unsigned char ones_then_zeros[64] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones_then_zeros + 32 - n));
}

} // namespace

// Whole steps of 32 characters, then one more for the 1 to 15 bytes that may
// remain; what that step read or decoded beyond them is masked off before it
// can count as a stranger or add to the sum. The largest check value tells
// whether any character was not a hex digit. The bytes are summed lane by
// lane with wrapping adds, which keeps the sum's low 8 bits.
long decode_hex_text_sse2(const char* text, std::size_t count, std::uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i largest = zero;
    __m128i sums = zero;
    std::size_t done = 0;
    for (; count - done >= 16; done += 16) {
        const decoded_step step = decode_step(text + 2 * done, out + done);
        largest = _mm_max_epu8(largest, _mm_max_epu8(step.check_low, step.check_high));
        sums = _mm_add_epi8(sums, step.bytes);
    }
    if (done < count) {
        const std::size_t rest = count - done;
        const decoded_step step = decode_step(text + 2 * done, out + done);
        largest = _mm_max_epu8(largest, _mm_and_si128(step.check_low, first_bytes_mask(2 * rest)));
        largest = _mm_max_epu8(largest, _mm_and_si128(step.check_high, first_bytes_mask(rest > 8 ? 2 * rest - 16 : 0)));
        sums = _mm_add_epi8(sums, _mm_and_si128(step.bytes, first_bytes_mask(rest)));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(largest, _mm_set1_epi8(15)), zero)) != 0xFFFF) {
        return -1;
    }
    const __m128i total = _mm_sad_epu8(sums, zero);
    return (_mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(total, total))) & 0xFF;
}
#endif
