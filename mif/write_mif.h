// mif/: writing the memory image as Memory Initialization File text.

#ifndef ORVANE_MIF_WRITE_MIF_H
#define ORVANE_MIF_WRITE_MIF_H

#include "image/memory_image.h"

#include <cstdio>

// Writes the whole image as Memory Initialization File text to stream, which
// stays open. Returns 0 when the stream took every byte, -1 otherwise; the
// caller still has to flush and close the stream to know the file is complete.
int write_mif(std::FILE* stream, const memory_image& image);

#endif
