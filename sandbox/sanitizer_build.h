#ifndef ORVANE_SANDBOX_SANITIZER_BUILD_H
#define ORVANE_SANDBOX_SANITIZER_BUILD_H

// Defines ORVANE_ADDRESS_SANITIZER in builds with AddressSanitizer, whose
// runtime needs some rights of its own in the sandbox (g++ says so with a
// macro, clang++ with a feature test).
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_ADDRESS_SANITIZER
#endif
#endif

#endif
