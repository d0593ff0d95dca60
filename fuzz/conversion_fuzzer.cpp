// The whole conversion: two inputs cut from the fuzz data, written to files,
// run through the real driver with an argument vector as the shell would give
// it. Afterwards:
//   - a successful run leaves a MIF of exactly the expected shape: the header,
//     1024 content lines "AAAA: DD ... DD;" with ascending addresses, END;
//   - a failed run leaves no output file;
//   - no run leaves a temporary, and the inputs are unchanged.
// The data is cut at the first "\n%%\n": the first input ends with that line
// feed, the second starts after the marker; without a marker the second input
// is empty.

#include "front/run.h"
#include "fuzz_files.h"
#include "support/scratch.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char marker[] = "\n%%\n";

const char* const header = "DEPTH = 16384;\nWIDTH = 8;\nADDRESS_RADIX = HEX;\nDATA_RADIX = HEX;\nCONTENT\nBEGIN\n\n";

bool is_upper_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool content_line_holds(const char* line, unsigned address)
{
    static const char* const digits = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) {
        if (line[i] != digits[(address >> (12 - 4 * i)) & 0xFU]) {
            return false;
        }
    }
    if (line[4] != ':') {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        const char* group = line + 5 + 3 * i;
        if (group[0] != ' ' || !is_upper_hex(group[1]) || !is_upper_hex(group[2])) {
            return false;
        }
    }
    return line[53] == ';' && line[54] == '\n';
}

bool mif_holds(const std::string& text)
{
    const std::size_t header_length = std::strlen(header);
    const std::size_t line_length = 55;
    if (text.size() != header_length + 1024 * line_length + 4 || text.compare(0, header_length, header) != 0) {
        return false;
    }
    for (unsigned line = 0; line < 1024; ++line) {
        if (!content_line_holds(text.data() + header_length + line * line_length, line * 16)) {
            return false;
        }
    }
    return text.compare(text.size() - 4, 4, "END\n") == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find(marker);
    const std::string first = cut == std::string::npos ? bytes : bytes.substr(0, cut + 1);
    const std::string second = cut == std::string::npos ? std::string() : bytes.substr(cut + std::strlen(marker));

    static const std::string directory = fuzz_directory();
    static const std::string first_name = directory + "/first.hex";
    static const std::string second_name = directory + "/second.hex";
    static const std::string output_name = directory + "/first.mif";
    write_fuzz_file(first_name, reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
    write_fuzz_file(second_name, reinterpret_cast<const std::uint8_t*>(second.data()), second.size());
    std::remove(output_name.c_str());

    std::string program = "orvane";
    std::string first_argument = first_name;
    std::string second_argument = second_name;
    char* vector[] = {program.data(), first_argument.data(), second_argument.data(), nullptr};
    const int status = run_conversion(3, vector);
    std::fflush(stdout);

    const std::vector<std::string> expected_entries =
        status == 0 ? std::vector<std::string>{"first.hex", "first.mif", "second.hex"}
                    : std::vector<std::string>{"first.hex", "second.hex"};
    if ((status != 0 && status != -1) || list_directory(directory) != expected_entries) {
        std::abort();
    }
    if (read_file(first_name) != first || read_file(second_name) != second) {
        std::abort();
    }
    if (status == 0 && !mif_holds(read_file(output_name))) {
        std::abort();
    }
    return 0;
}
