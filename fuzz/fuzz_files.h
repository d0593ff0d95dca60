#ifndef ORVANE_FUZZ_FUZZ_FILES_H
#define ORVANE_FUZZ_FUZZ_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>

// A directory of this process's own under the temporary directory, made on
// the first call; the fuzzers write their inputs there.
const std::string& fuzz_directory();

// Writes size bytes to the file called path, replacing it; aborts if it cannot,
// since a fuzzer that silently tests nothing is worse than one that stops.
void write_fuzz_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// The program prints progress and errors on standard output; at fuzzing speed
// that is only noise and time, so it goes to /dev/null.
void silence_standard_output();

#endif
