#ifndef ORVANE_TESTS_SUPPORT_GOOD_INPUTS_H
#define ORVANE_TESTS_SUPPORT_GOOD_INPUTS_H

#include <string>

// The pair of inputs most runs convert: the first puts 0x41 at location 0,
// the second 0x42 at location 1, and each ends with an end-of-file record.
// Arrays, so that other files' constants may be made from them in any order.
constexpr char good_prog[] = ":0100000041BE\n:00000001FF\n";
constexpr char good_data[] = ":0100010042BC\n:00000001FF\n";

// The MIF of good_prog alone, and of good_prog and good_data converted together.
std::string mif_of_good_prog();
std::string mif_of_good_inputs();

#endif
