#ifndef ORVANE_TESTS_SUPPORT_LINE_MODEL_H
#define ORVANE_TESTS_SUPPORT_LINE_MODEL_H

#include "image/memory_image.h"

#include <string>

// A plain model of how the loader reads an Intel HEX file: one character at a
// time into a 1024-character line buffer, pieces of at most 1023 characters
// (a CR LF counting as one) ending after a LF, a CR LF or a CR alone, every
// field decoded with the digit arithmetic itself, the record rules applied in
// their written order. It is slow and obvious on purpose; the loader must
// agree with it on every input.
struct model_result {
    memory_image image;  // the image after the load, from the given start
    int status;          // 0 or -1
    std::string message; // what the loader prints, line number included
};

model_result model_load_hex_file(const std::string& name, const memory_image& start);

#endif
