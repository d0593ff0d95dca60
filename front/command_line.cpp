/*
 * Turns the argument vector into the program's name and two input names; the name is derived first
 * because handle_option needs it for the banner and usage, and any option argument hands control
 * to handle_option, which ends the process.
 */
#include "front/command_line.h"

#include "messages/messages.h"

#include <cstdlib>
#include <cstring>

std::string program_name_from_path(const char* path)
{
    const char* start = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') {
            start = p + 1;
        }
    }
    // strcspn stops at the first '.', so "conv.tar.exe" gives "conv", and a base name starting
    // with '.' gives an empty name.
    return std::string(start, std::strcspn(start, "."));
}

void handle_option(const std::string& program_name, const char* text)
{
    const char option = text[0];
    // The banner comes before the letter is checked, so every option, known or not, prints it.
    print_banner(program_name.c_str());
    const bool known = option == 'v' || option == 'h' || option == '?';
    if (!known) {
        print_unknown_option(option);
    }
    // Only text[0] counts, so "-vx" acts as 'v'; 'h', '?' and unknown letters fall through to
    // usage and status 1.
    if (option == 'v') {
        std::exit(0);
    }
    print_usage(program_name.c_str());
    std::exit(1);
}

command_line scan_command_line(int count, char** vector)
{
    command_line names;
    names.program_name = program_name_from_path(count > 0 ? vector[0] : "");
    int positional_count = 0;
    for (int index = 1; index < count; ++index) {
        const char* argument = vector[index];
        if (argument[0] == '-') {
            if (argument[1] != '\0') {
                handle_option(names.program_name, argument + 1);
            }
            continue; // a lone dash is neither an option nor a name
        }
        // Names past the second are counted but not kept, so the count check below still rejects
        // them.
        ++positional_count;
        if (positional_count == 1) {
            names.first_input = argument;
        } else if (positional_count == 2) {
            names.second_input = argument;
        }
    }
    if (positional_count != 2) {
        print_incorrect_argument_count();
        // handle_option never returns, so names is returned only with both inputs set.
        handle_option(names.program_name, "h");
    }
    return names;
}
