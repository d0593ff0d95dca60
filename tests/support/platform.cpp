/*
 * Reads ORVANE_TEST_PLATFORM on every call rather than caching it. For Windows it turns each LF of
 * expected text into CR LF and leaves POSIX text unchanged.
 */
#include "support/platform.h"

#include <cstdlib>
#include <cstring>

bool on_windows()
{
    const char* platform = std::getenv("ORVANE_TEST_PLATFORM");
    return platform != nullptr && std::strcmp(platform, "windows") == 0;
}

std::string as_written(const std::string& text)
{
    if (!on_windows()) {
        return text;
    }
    std::string written;
    for (const char c : text) {
        if (c == '\n') {
            written += '\r';
        }
        written += c;
    }
    return written;
}
