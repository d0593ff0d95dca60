/*
 * Exits 0 only when exactly one argument is given and copy_argument returns 0.
 */
#include "hardening/copy_argument.h"

int main(int argc, char** argv)
{
    // With any other argument count, copy_argument is never called and the exit status is 1.
    return argc == 2 && copy_argument(argv[1]) == 0 ? 0 : 1;
}
