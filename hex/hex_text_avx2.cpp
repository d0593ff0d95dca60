#include "hex/hex_text_avx2.h"

#if ORVANE_HEX_TEXT_AVX2

namespace {

// The first n bytes of a register set, the rest clear, for n from 0 to 32.
ORVANE_AVX2 __m256i first_bytes(std::size_t n)
{
    static const unsigned char ones_then_zeros[64] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ones_then_zeros + 32 - n));
}

} // namespace

// Whole steps, then one more for the 1 to 31 bytes that may remain, with what
// it read or decoded beyond them masked off before it can count as a stranger
// or add to the sum.
ORVANE_AVX2 long decode_hex_text_avx2(const avx2_hex_store& k, const char* text, std::size_t count, std::uint8_t* out)
{
    __m256i checks = k.zero;
    __m256i sums = k.zero;
    std::size_t done = 0;
    for (; count - done >= 32; done += 32) {
        const avx2_step step = avx2_decode_step(k, text + 2 * done);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), step.bytes);
        checks = _mm256_or_si256(checks, _mm256_or_si256(step.check_low, step.check_high));
        sums = _mm256_add_epi8(sums, step.bytes);
    }
    if (done < count) {
        const std::size_t rest = count - done;
        const avx2_step step = avx2_decode_step(k, text + 2 * done);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), step.bytes);
        checks = _mm256_or_si256(checks, _mm256_and_si256(step.check_low, first_bytes(rest > 16 ? 32 : 2 * rest)));
        checks = _mm256_or_si256(checks, _mm256_and_si256(step.check_high, first_bytes(rest > 16 ? 2 * rest - 32 : 0)));
        sums = _mm256_add_epi8(sums, _mm256_and_si256(step.bytes, first_bytes(rest)));
    }
    return avx2_all_digits(k, checks) ? avx2_sum(k, sums) : -1;
}

ORVANE_AVX2 long store_hex_text_avx2_steps(const avx2_hex_store& k, const char* text, std::size_t count,
                                           std::uint8_t* out)
{
    std::uint8_t bytes[255 + hex_text_write_slack];
    const long sum = decode_hex_text_avx2(k, text, count, bytes);
    if (sum >= 0) {
        copy_decoded_bytes(out, bytes, count);
    }
    return sum;
}

ORVANE_AVX2 long decode_hex_text_avx2(const char* text, std::size_t count, std::uint8_t* out)
{
    return decode_hex_text_avx2(make_hex_store<avx2_hex_store>(), text, count, out);
}

ORVANE_AVX2 long store_hex_text_avx2(const char* text, std::size_t count, std::uint8_t* out)
{
    return store_hex_text(make_hex_store<avx2_hex_store>(), text, count, out);
}

#endif
