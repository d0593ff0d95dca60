#ifndef ORVANE_WEB_FOLDING_LINE_H
#define ORVANE_WEB_FOLDING_LINE_H

#include <string>

// The line that tells a user of the page what the command line keeps silent:
// that some of a file's data lay past the image's last location, 3FFF, and
// folded onto lower locations. Empty when nothing of the file folded.
std::string folding_line(const char* file_name, unsigned long long folded_bytes);

#endif
