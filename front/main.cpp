#include "front/run.h"
#ifdef _WIN32
#include "front/utf8_console_windows.h"
#endif

int main(int argc, char** argv)
{
#ifdef _WIN32
    show_utf8_on_console();
#endif
    return run_conversion(argc, argv);
}
