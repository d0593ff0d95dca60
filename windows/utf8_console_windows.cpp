#include "windows/utf8_console_windows.h"

#include <cstdlib>
#include <windows.h>

namespace {

UINT console_code_page_before = 0;

void restore_console_code_page()
{
    SetConsoleOutputCP(console_code_page_before);
}

} // namespace

// The console belongs to the caller's shell too, so its code page is given
// back when the process exits normally.
void show_utf8_on_console()
{
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        return; // a pipe or a file takes the bytes as they are
    }
    console_code_page_before = GetConsoleOutputCP();
    if (console_code_page_before != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        std::atexit(restore_console_code_page);
    }
}
