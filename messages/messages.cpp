/*
 * Each function prints one fixed text on standard output through printf, filling in only the
 * names, counts and line numbers it is passed; none keeps state or returns a result. The texts
 * differ in how they end a line, so callers must print them in the order the conversion run
 * expects.
 */
#include "messages/messages.h"

#include "image/memory_image.h"
#include "orvane_version.h"

#include <cstdio>

void print_banner(const char* program_name)
{
    std::printf("%s: Orvane version %s\n", program_name, ORVANE_VERSION);
    // The size and width come from memory_image.h, so the banner follows any change to the image;
    // image_size is cast so that it matches %u.
    std::printf("Converts two Intel HEX files into one %u x %u Memory Initialization File.\n\n",
                static_cast<unsigned>(image_size), image_width_bits);
}

void print_usage(const char* program_name)
{
    std::printf("Usage: %s [-options] hex_file\n\navailable options:\nv - Displays program version.\nh - This help.\n\n",
                program_name);
}

void print_unknown_option(char option)
{
    std::printf("Unknown option: %c\n", option);
}

void print_incorrect_argument_count()
{
    std::printf("ERROR: Incorrect number of arguments.\n");
}

void print_invalid_filename()
{
    std::printf("\nERROR: Invalid filename.");
}

void print_converting(const char* first_input, const char* second_input, const char* output_name)
{
    // No line end: "   Done!" or an error message that starts with "\n" completes this line.
    std::printf("Converting '%s'+'%s' to '%s'...", first_input, second_input, output_name);
}

void print_output_is_input(const char* output_name)
{
    std::printf("\nERROR: Output file '%s' is also an input.", output_name);
}

void print_could_not_load(const char* input_name)
{
    std::printf("\nERROR: Could not load file '%s'.", input_name);
}

void print_done()
{
    std::printf("   Done!\n");
}

void print_cannot_create(const char* output_name)
{
    std::printf("\nError: Can't create file `%s`.\n", output_name);
}

void print_could_not_write(const char* output_name)
{
    std::printf("\nERROR: Could not write file '%s'.", output_name);
}

void print_cannot_open(const char* input_name)
{
    std::printf("Error: Can't open file `%s`.\r\n", input_name);
}

void print_bad_checksum(const char* input_name, long long line)
{
    // line is a long long, matching %lld, so a long file's piece count prints in full.
    std::printf("ERROR: Bad checksum in file '%s' at line %lld\r\n", input_name, line);
}

void print_record_too_short(const char* input_name, long long line)
{
    std::printf("ERROR: Record too short in file '%s' at line %lld\r\n", input_name, line);
}

void print_could_not_read(const char* input_name, long long line)
{
    std::printf("ERROR: Could not read file '%s' after line %lld\r\n", input_name, line);
}
