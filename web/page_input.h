#ifndef ORVANE_WEB_PAGE_INPUT_H
#define ORVANE_WEB_PAGE_INPUT_H

#include <cstdio>

// The first (0) or the second (1) of the files the user picked, as a stream
// the loader reads like any other. Its bytes come from the worker's
// web_read_input (page_input.js), which reads the picked file in large slices
// while the loader works through the slice before. Returns null where no
// stream could be made, which the loader reports as a file it cannot open.
std::FILE* open_page_input(int input);

#endif
