// The conversion as the page runs it: one call from the worker's JavaScript,
// in a fresh instance of the module for each run, as the command line runs
// one process. The two picked files are read through page_input.h; their
// names, as the user sees them, come with the call.
//
// The run keeps the command line's order and messages: the output's name from
// the first file's, the "Converting" line, the first file, the second over
// it, the MIF, "Done!". Its text goes to standard output, which the worker
// collects byte for byte. Instead of a file beside the input, the MIF is
// written to the module's memory file system, where the worker takes it for
// the download.

#include "front/output_name.h"
#include "hex/load_hex_file.h"
#include "hex/load_report.h"
#include "image/memory_image.h"
#include "messages/messages.h"
#include "mif/write_mif.h"
#include "web/folding_line.h"
#include "web/location_sources.h"
#include "web/page_input.h"

#include <cstdio>
#include <string>

namespace {

memory_image image;
load_report first_report;
load_report second_report;
location_sources sources;
std::string output_name;
std::string rows;
std::string folding_lines;

int load_inputs(const char* first_name, const char* second_name)
{
    if (load_hex_file(open_page_input(0), first_name, image, &first_report) < 0) {
        print_could_not_load(first_name);
        return -1;
    }
    if (load_hex_file(open_page_input(1), second_name, image, &second_report) < 0) {
        print_could_not_load(second_name);
        return -1;
    }
    return 0;
}

// The MIF goes to mif_path; a stream that does not take every byte fails the
// run as a full disk does on the command line.
int write_output(const char* mif_path)
{
    std::FILE* stream = std::fopen(mif_path, "w");
    if (stream == nullptr) {
        print_cannot_create(output_name.c_str());
        return -1;
    }
    const int written = write_mif(stream, image);
    if (std::fclose(stream) != 0 || written < 0) {
        print_could_not_write(output_name.c_str());
        return -1;
    }
    return 0;
}

void describe_result(const char* first_name, const char* second_name)
{
    find_location_sources(first_report, second_report, sources);
    rows = location_source_rows(sources);
    folding_lines = folding_line(first_name, first_report.folded_bytes) +
                    folding_line(second_name, second_report.folded_bytes);
}

int convert(const char* first_name, const char* second_name, const char* mif_path)
{
    image.fill(0);
    if (make_output_name(first_name, output_name) < 0) {
        print_invalid_filename();
        return -1;
    }
    print_converting(first_name, second_name, output_name.c_str());
    // The download cannot replace an input, but the command line refuses an
    // output that is one of its inputs, and the page says what it would.
    if (output_name == first_name || output_name == second_name) {
        print_output_is_input(output_name.c_str());
        return -1;
    }
    if (load_inputs(first_name, second_name) < 0 || write_output(mif_path) < 0) {
        return -1;
    }
    describe_result(first_name, second_name);
    print_done();
    return 0;
}

} // namespace

extern "C" {

// Converts the two picked files, called first_name and second_name, into a
// MIF at mif_path in the module's memory file system. Returns the command
// line's status, 0 or -1; the text is on standard output, flushed.
int web_convert(const char* first_name, const char* second_name, const char* mif_path)
{
    const int status = convert(first_name, second_name, mif_path);
    std::fflush(stdout);
    return status;
}

// Prints the banner that "orvane -v" prints.
void web_print_banner()
{
    print_banner("orvane");
    std::fflush(stdout);
}

// After a successful run: the output's name, each location's source (image_size
// bytes, see location_sources.h), its rows and the folding lines.
const char* web_output_name()
{
    return output_name.c_str();
}

const std::uint8_t* web_location_sources()
{
    return sources.data();
}

std::size_t web_location_count()
{
    return sources.size();
}

const char* web_location_rows()
{
    return rows.c_str();
}

const char* web_folding_lines()
{
    return folding_lines.c_str();
}

} // extern "C"
