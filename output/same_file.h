#ifndef ORVANE_OUTPUT_SAME_FILE_H
#define ORVANE_OUTPUT_SAME_FILE_H

#include <string>

// True when both names exist and denote one file, by whatever path or link.
bool same_file(const std::string& first, const std::string& second);

#endif
