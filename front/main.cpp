#include "front/run.h"

#include <cstdlib> // defines __GLIBC__ with the GNU C library
#ifdef _WIN32
#include "windows/utf8_console_windows.h"
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#ifdef _WIN32
    show_utf8_on_console();
#endif
#ifdef __GLIBC__
    // Every allocation from the heap, none mapped apart (a name of 128 KiB
    // would be): freeing one then never needs munmap, which the confined run
    // is refused, since it could unmap the pinned names.
    mallopt(M_MMAP_MAX, 0);
#endif
    return run_conversion(argc, argv);
}
