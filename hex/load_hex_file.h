// hex/: reading Intel HEX files into the memory image: the loader, its
// reader of bounded pieces, and the decoding of a record's fields.

#ifndef ORVANE_HEX_LOAD_HEX_FILE_H
#define ORVANE_HEX_LOAD_HEX_FILE_H

#include "hex/load_report.h"
#include "image/memory_image.h"

#include <cstdio>

// Opens the Intel HEX file called name for reading. Returns null where it
// cannot be opened, which load_hex_file reports when its turn comes: a run
// opens both inputs before it gives up the right to open files, but reports
// them in order.
std::FILE* open_hex_file(const char* name);

// Reads the Intel HEX text of stream, which open_hex_file opened for the
// file called name (null where that failed), into image, over whatever the
// image already holds, and closes it. Returns 0 on success; on failure
// prints its message on standard output and returns -1. Where report is not
// null, it is cleared and then notes what each stored record gave.
int load_hex_file(std::FILE* stream, const char* name, memory_image& image, load_report* report = nullptr);

#endif
