#ifndef ORVANE_TESTS_SUPPORT_REQUIREMENTS_H
#define ORVANE_TESTS_SUPPORT_REQUIREMENTS_H

#include <gtest/gtest.h>

#include <string>

// What some tests need of the machine, which a user's machine or container
// may lack: a terminal (a mounted /dev/pts), root, uid 65534 able to run the
// program, strace. Where one is missing, the test ends with one line that
// names it: skipped, unless ORVANE_TEST_REQUIRE names it (words separated by
// spaces or commas: terminal, root, uid-65534, strace, or all), as CI does
// where it provides them; there a missing one fails the test.
struct unmet_need {
    std::string reason; // one line; empty when the need is met
    bool required = false;
};

unmet_need need_terminal();
// purpose: what root is needed for, as "to plant files of other users".
unmet_need need_root(const std::string& purpose);
// uid 65534 must execute the program under test and reach directory; needs root.
unmet_need need_unprivileged_user(const std::string& directory);
// purpose: what strace does for the test, as "it makes the calls fail".
unmet_need need_strace(const std::string& purpose);

// Ends the test (or its SetUp) where the need is unmet: a failure where it
// is required, a skip otherwise.
#define ORVANE_END_TEST_IF_UNMET(need)                                                                                 \
    do {                                                                                                               \
        const unmet_need orvane_unmet = (need);                                                                        \
        if (!orvane_unmet.reason.empty()) {                                                                            \
            if (orvane_unmet.required) {                                                                               \
                FAIL() << orvane_unmet.reason;                                                                         \
            }                                                                                                          \
            GTEST_SKIP() << orvane_unmet.reason;                                                                       \
        }                                                                                                              \
    } while (false)

#endif
