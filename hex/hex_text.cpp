#include "hex/hex_text.h"

#include "hex/hex_decode.h"
#include "hex/hex_text_sse2.h"

#if ORVANE_HEX_TEXT_AVX2
// The header is written in C, whose name for bool g++ knows and clang++ not.
#if defined(__clang__)
#define _Bool bool // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif

long decode_hex_text(const char* text, std::size_t count, std::uint8_t* out)
{
#if defined(__SSE2__)
    return decode_hex_text_sse2(text, count, out);
#else
    return decode_hex_pairs(text, count, out);
#endif
}

#if !defined(__SSE2__)
long store_hex_text(const baseline_hex_store& /*path*/, const char* text, std::size_t count, std::uint8_t* out)
{
    std::uint8_t bytes[255 + hex_text_write_slack];
    const long sum = decode_hex_text(text, count, bytes);
    if (sum >= 0) {
        copy_decoded_bytes(out, bytes, count);
    }
    return sum;
}
#endif

namespace {

bool avx2_allowed = true;

} // namespace

void allow_avx2_hex_text(bool allowed)
{
    avx2_allowed = allowed;
}

// CPU_FEATURE_ACTIVE reads the record of processor features that the C
// library filled in before main, for its own string functions. A detection
// of our own would run a dozen CPUID instructions in every run, and on a
// virtual machine each one traps to the hypervisor.
bool avx2_hex_text_chosen()
{
#if ORVANE_HEX_TEXT_AVX2
    return avx2_allowed && CPU_FEATURE_ACTIVE(AVX2);
#else
    return false;
#endif
}
