#ifndef ORVANE_HEX_LOAD_HEX_FILE_H
#define ORVANE_HEX_LOAD_HEX_FILE_H

#include "image/memory_image.h"

// Reads the Intel HEX file called name into image, over whatever the image
// already holds. Returns 0 on success; on failure prints its message on
// standard output and returns -1.
int load_hex_file(const char* name, memory_image& image);

#endif
