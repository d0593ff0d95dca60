#include "front/run.h"

#include "front/command_line.h"
#include "front/output_file.h"
#include "front/output_name.h"
#include "front/sandbox.h"
#include "front/same_file.h"
#include "hex/load_hex_file.h"
#include "image/memory_image.h"
#include "messages/messages.h"
#include "mif/write_mif.h"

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
// one location, the second file's byte stays.
int load_inputs(const command_line& names, memory_image& image)
{
    for (const std::string* input : {&names.first_input, &names.second_input}) {
        if (load_hex_file(input->c_str(), image) < 0) {
            print_could_not_load(input->c_str());
            return -1;
        }
    }
    return 0;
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
    if (resolve_output_file(output_name, output) < 0) {
        return -1;
    }
    // The inputs may come from anywhere. From here on the run needs only to
    // read them and to write in the output's directory, so a fault in reading
    // a hostile one can reach nothing else; where the system cannot confine
    // the run, it goes on as it is.
    enter_sandbox(names.first_input, names.second_input, output.final_name);
    if (create_output_file(output) < 0) {
        return -1;
    }
    if (load_inputs(names, image) < 0) {
        discard_output_file(output);
        return -1;
    }
    if (commit_output_file(output, write_mif(output.stream, image)) < 0) {
        return -1;
    }
    print_done();
    return 0;
}
