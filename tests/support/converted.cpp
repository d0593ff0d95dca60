/*
 * Checks one converter run against three expectations at once: the single progress line, exit
 * status 0, and the exact text of the written file. Every mismatch is collected into one failure
 * message rather than stopping at the first.
 */
#include "support/converted.h"

#include "support/scratch.h"

::testing::AssertionResult converted(const program_result& result, const std::string& first, const std::string& second,
                                     const std::string& written, const std::string& mif)
{
    // The expected output name drops everything from the last dot of first, so "in/prog.hex" gives
    // "in/prog.mif". With no dot, rfind gives npos and substr keeps all of first, so "prog" gives
    // "prog.mif".
    const std::string output = first.substr(0, first.rfind('.')) + ".mif";
    const std::string line = "Converting '" + first + "'+'" + second + "' to '" + output + "'...   Done!\n";
    std::string differs;
    if (result.output != line) {
        differs += "\n  it printed " + ::testing::PrintToString(result.output) + "\n    instead of " +
                   ::testing::PrintToString(line);
    }
    if (result.status != 0) {
        differs += "\n  it ended with status " + std::to_string(result.status);
    }
    if (read_file(written) != mif) {
        differs += "\n  " + written + " is not the MIF";
    }
    if (differs.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the run did not convert " << first << " and " << second << ":" << differs;
}
