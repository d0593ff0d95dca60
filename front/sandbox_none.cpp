#include "front/sandbox.h"

// Only the Linux build confines a run (sandbox_linux.cpp); elsewhere, Windows
// included, the run keeps the caller's rights.
int enter_sandbox(const std::string&, const std::string&, const std::string&)
{
    return 0;
}
