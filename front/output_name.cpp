#include "front/output_name.h"

int make_output_name(const std::string& first_input, std::string& output_name)
{
    const std::size_t dot = first_input.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return -1; // a leading dot names a hidden file, not an extension
    }
    output_name = first_input.substr(0, dot) + ".mif";
    return 0;
}
