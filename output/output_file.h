// output/: putting the output in place safely: the temporary beside it and
// its rename, links and shared directories, the check that the output is no
// input, the pinned names a confined run renames and removes, and the file
// services of each platform (file_system_posix.cpp, file_system_windows.cpp).

#ifndef ORVANE_OUTPUT_OUTPUT_FILE_H
#define ORVANE_OUTPUT_OUTPUT_FILE_H

#include "output/pinned_names.h"

#include <cstdio>
#include <string>

// The output is written to a temporary file in the output's directory and
// renamed over the output name only when it is complete, so a failed or
// interrupted run leaves an earlier output exactly as it was and never a
// partial or empty one whose fresh timestamp would fool make.
struct output_file {
    std::string name;           // the output name, as messages show it
    std::string final_name;     // the file it denotes, through a symbolic link
    std::string temporary_name; // where the text is written until it is complete
    std::FILE* stream;          // text stream on the temporary
    pinned_names pinned;        // the temporary's and the final name's copies that the run renames and removes
};

// Finds the file the output called name denotes: name itself, or the file at
// the end of its symbolic links. On failure prints "Can't create file" with
// name and returns -1.
int resolve_output_file(const std::string& name, output_file& file);

// Creates the temporary beside the file resolve_output_file found and opens
// its stream, whose buffer is in static memory: writing into it allocates
// nothing and examines no file. On failure prints "Can't create file" with
// the output name and returns -1.
int create_output_file(output_file& file);

// Flushes and closes the stream and renames the temporary over the output.
// write_status is what the writes into the stream returned. On failure
// removes the temporary, prints "Could not write file" and returns -1.
int commit_output_file(output_file& file, int write_status);

// Closes and removes the temporary of a run that failed.
void discard_output_file(output_file& file);

#endif
