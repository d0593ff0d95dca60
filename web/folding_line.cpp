/*
 * Builds the page's note for a file whose data folded: the file name, the image's last address in
 * full digits, and the byte count, written as "byte" for one.
 */
#include "web/folding_line.h"

#include "image/memory_image.h"

#include <cstdio>

std::string folding_line(const char* file_name, unsigned long long folded_bytes)
{
    if (folded_bytes == 0) {
        return std::string();
    }
    char text[96];
    std::snprintf(text, sizeof text, ": data past %0*zX folds onto lower locations: %llu byte%s.\n",
                  image_address_digits, image_size - 1, folded_bytes, folded_bytes == 1 ? "" : "s");
    return file_name + std::string(text);
}
