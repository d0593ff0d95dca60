// A function that the hardening would protect twice: a local array (a canary
// before the return address) and a copy into it whose size the compiler does
// not know (a checked copy). Built without the hardening, it has neither.

#include "hardening/copy_argument.h"

#include <cstdio>
#include <cstring>

int copy_argument(const char* argument)
{
    char copy[64];
    const std::size_t length = std::strlen(argument);
    if (length >= sizeof copy) {
        return -1;
    }
    std::memcpy(copy, argument, length + 1);
    return std::puts(copy) < 0 ? -1 : 0;
}
