/*
 * Calls allocate_from_heap_only and, on Windows, the UTF-8 console setup before running the
 * conversion.
 */
#include "front/run.h"
#include "sandbox/sandbox.h"

#ifdef _WIN32
#include "windows/utf8_console_windows.h"
#endif

int main(int argc, char** argv)
{
    allocate_from_heap_only();
#ifdef _WIN32
    show_utf8_on_console();
#endif
    // On POSIX a -1 from run_conversion reaches the caller as exit status 255.
    return run_conversion(argc, argv);
}
