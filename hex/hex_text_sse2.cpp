#include "hex/hex_text_sse2.h"

#include "hex/hex_text.h"

#if defined(__SSE2__)

namespace {

// The first n bytes of a register set, the rest clear, for n from 0 to 32.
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
// can count as a stranger or add to the sum. The bytes are summed lane by
// lane with wrapping adds, which keeps the sum's low 8 bits.
long decode_hex_text_sse2(const char* text, std::size_t count, std::uint8_t* out)
{
    const sse2_hex_store k = make_sse2_hex_store();
    __m128i checks = k.zero;
    __m128i sums = k.zero;
    std::size_t done = 0;
    for (; count - done >= 16; done += 16) {
        const sse2_step step = sse2_decode_step(k, text + 2 * done);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), step.bytes);
        checks = _mm_or_si128(checks, _mm_or_si128(step.check_low, step.check_high));
        sums = _mm_add_epi8(sums, step.bytes);
    }
    if (done < count) {
        const std::size_t rest = count - done;
        const sse2_step step = sse2_decode_step(k, text + 2 * done);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), step.bytes);
        checks = _mm_or_si128(checks, _mm_and_si128(step.check_low, first_bytes_mask(2 * rest)));
        checks = _mm_or_si128(checks, _mm_and_si128(step.check_high, first_bytes_mask(rest > 8 ? 2 * rest - 16 : 0)));
        sums = _mm_add_epi8(sums, _mm_and_si128(step.bytes, first_bytes_mask(rest)));
    }
    return sse2_all_digits(k, checks) ? sse2_sum(k, sums) : -1;
}

long store_hex_text_sse2_steps(const char* text, std::size_t count, std::uint8_t* out)
{
    std::uint8_t bytes[255 + hex_text_write_slack];
    const long sum = decode_hex_text_sse2(text, count, bytes);
    if (sum >= 0) {
        copy_decoded_bytes(out, bytes, count);
    }
    return sum;
}

#endif
