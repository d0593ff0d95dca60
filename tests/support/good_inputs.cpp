/*
 * Builds the expected MIF texts for the shared good inputs by putting their bytes into a zeroed
 * image and formatting it with the reference writer.
 */
#include "support/good_inputs.h"

#include "image/memory_image.h"
#include "support/reference_text.h"

std::string mif_of_good_prog()
{
    memory_image image{};
    image[0] = 0x41;
    return expected_mif(image);
}

std::string mif_of_good_inputs()
{
    memory_image image{};
    image[0] = 0x41;
    image[1] = 0x42;
    return expected_mif(image);
}
