// messages/: every text the program prints.

#ifndef ORVANE_MESSAGES_MESSAGES_H
#define ORVANE_MESSAGES_MESSAGES_H

// Everything the program prints, on standard output, in one place. Scripts
// and build logs match these texts, so each is written exactly once, here.
//
// Line ends are part of the texts: the conversion's progress and its summary
// messages continue the "Converting" line or start a new one without ending
// it; the loader's messages end in CR LF; the answers to the command line, the
// "Can't create file" message and "Done!" end in a line feed.

// The command line.
void print_banner(const char* program_name);
void print_usage(const char* program_name);
void print_unknown_option(char option);
void print_incorrect_argument_count();

// The conversion run.
void print_invalid_filename();
void print_converting(const char* first_input, const char* second_input, const char* output_name);
void print_output_is_input(const char* output_name);
void print_could_not_load(const char* input_name);
void print_done();

// The output file.
void print_cannot_create(const char* output_name);
void print_could_not_write(const char* output_name);

// The Intel HEX loader; line is the number of the piece read last.
void print_cannot_open(const char* input_name);
void print_bad_checksum(const char* input_name, long long line);
void print_record_too_short(const char* input_name, long long line);
void print_could_not_read(const char* input_name, long long line);

#endif
