#ifndef ORVANE_FRONT_COMMAND_LINE_H
#define ORVANE_FRONT_COMMAND_LINE_H

#include <string>

struct command_line {
    std::string program_name;
    std::string first_input;
    std::string second_input;
};

// The base name of the invocation path up to its first '.', so that
// C:\tools\conv.exe and ./conv both give "conv".
std::string program_name_from_path(const char* path);

// Reads the arguments after the invocation path. The first option argument
// (a dash and a character) is answered and ends the process; otherwise the
// arguments must be exactly two input names, or the process ends with the
// usage text and status 1.
command_line scan_command_line(int count, char** vector);

// Prints the banner, and the usage unless text starts with 'v', then ends the
// process: status 0 for 'v', 1 for everything else.
[[noreturn]] void handle_option(const std::string& program_name, const char* text);

#endif
