#include "front/run.h"

#include "front/command_line.h"
#include "front/output_name.h"
#include "hex/load_hex_file.h"
#include "image/memory_image.h"
#include "messages/messages.h"
#include "mif/write_mif.h"
#include "output/file_system.h"
#include "output/output_file.h"
#include "output/same_file.h"
#include "sandbox/sandbox.h"

#include <cstdio>

namespace {

// Writing the output must never destroy an input, whatever name it goes by.
int check_output_is_not_input(const command_line& names, const std::string& output_name)
{
    if (same_file(output_name, names.first_input) || same_file(output_name, names.second_input)) {
        print_output_is_input(output_name.c_str());
        return -1;
    }
    return 0;
}

// Loads the first input, then the second over it: where both give a byte for
// one location, the second file's byte stays. Either stream is null where its
// file could not be opened, which is reported in its turn. Closes both.
int load_inputs(const command_line& names, std::FILE* first, std::FILE* second, memory_image& image)
{
    if (load_hex_file(first, names.first_input.c_str(), image) < 0) {
        print_could_not_load(names.first_input.c_str());
        if (second != nullptr) {
            std::fclose(second);
        }
        return -1;
    }
    if (load_hex_file(second, names.second_input.c_str(), image) < 0) {
        print_could_not_load(names.second_input.c_str());
        return -1;
    }
    return 0;
}

int descriptor_of(std::FILE* stream)
{
    return stream != nullptr ? fileno(stream) : -1;
}

} // namespace

int run_conversion(int count, char** vector)
{
    static memory_image image; // 16 KiB: kept off the stack
    image.fill(0);
    const command_line names = scan_command_line(count, vector);
    std::string output_name;
    if (make_output_name(names.first_input, output_name) < 0) {
        print_invalid_filename();
        return -1;
    }
    print_converting(names.first_input.c_str(), names.second_input.c_str(), output_name.c_str());
    // The line has no line end yet, so a terminal or a build log would not
    // show it while the inputs are read, and a run stopped by a signal would
    // lose it: the log would not tell which conversion was stopped.
    std::fflush(stdout);
    if (check_output_is_not_input(names, output_name) < 0) {
        return -1;
    }
    output_file output{};
    if (resolve_output_file(output_name, output) < 0 || create_output_file(output) < 0) {
        return -1;
    }
    std::FILE* first = open_hex_file(names.first_input.c_str());
    std::FILE* second = open_hex_file(names.second_input.c_str());
    // Every file the run needs is open now: the inputs come from anywhere, and
    // a fault in reading a hostile one must reach nothing else. The run gives
    // up opening files and every other right it has no more use for, and
    // keeps only what putting the output in place needs; where the system
    // cannot confine it, it goes on as it is. What it achieved is left unused:
    // the run's outcome must not depend on the kernel's features, and what
    // each kernel gives is documented.
    confine_run(directory_of(output.final_name), output.pinned,
                {descriptor_of(first), descriptor_of(second), descriptor_of(output.stream)});
    if (load_inputs(names, first, second, image) < 0) {
        discard_output_file(output);
        return -1;
    }
    if (commit_output_file(output, write_mif(output.stream, image)) < 0) {
        return -1;
    }
    print_done();
    return 0;
}
