// The code of the program built without the hardening, which shows that the
// check of the hardening fails on such a program.

#ifndef ORVANE_TESTS_HARDENING_COPY_ARGUMENT_H
#define ORVANE_TESTS_HARDENING_COPY_ARGUMENT_H

// Prints argument. Returns 0, or -1 when it is too long or cannot be printed.
int copy_argument(const char* argument);

#endif
