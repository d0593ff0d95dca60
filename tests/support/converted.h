#ifndef ORVANE_TESTS_SUPPORT_CONVERTED_H
#define ORVANE_TESTS_SUPPORT_CONVERTED_H

#include "support/run_program.h"

#include <gtest/gtest.h>

#include <string>

// Whether a run of the program with the inputs first and second converted
// them: it printed the one line of a conversion (its output named after
// first, as the program names it), ended with status 0, and left the file at
// written holding the text mif. Otherwise, what differs.
::testing::AssertionResult converted(const program_result& result, const std::string& first, const std::string& second,
                                     const std::string& written, const std::string& mif);

#endif
