#ifndef ORVANE_FRONT_OUTPUT_NAME_H
#define ORVANE_FRONT_OUTPUT_NAME_H

#include <string>

// Replaces the extension of the first input with ".mif": prog.hex gives
// prog.mif, a.b.hex gives a.b.mif. The last '.' after the first character
// marks the extension, even when it stands in a directory name. Returns -1,
// leaving output_name alone, when there is no such '.'.
int make_output_name(const std::string& first_input, std::string& output_name);

#endif
