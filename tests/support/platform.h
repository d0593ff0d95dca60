#ifndef ORVANE_TESTS_SUPPORT_PLATFORM_H
#define ORVANE_TESTS_SUPPORT_PLATFORM_H

#include <string>

// The end-to-end tests run the program built for this machine or, when
// ORVANE_TEST_PLATFORM is "windows", the Windows build under Wine. The program
// writes through the platform's text streams, so some expectations differ.
bool on_windows();

// The bytes a text stream of the platform under test makes of text: on Windows
// every line feed becomes CR LF, so a message's own "\r\n" arrives as CR CR LF.
std::string as_written(const std::string& text);

// An expectation that differs between the platforms, given in one place.
template <typename T>
struct per_platform {
    T posix;
    T windows;
    const T& get() const { return on_windows() ? windows : posix; }
};

#endif
