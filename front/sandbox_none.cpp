#include "front/sandbox.h"

// Only the Linux build confines a run (sandbox_linux.cpp); elsewhere, Windows
// included, the run keeps the caller's rights.
int enter_sandbox(const std::string& /*first_input*/, const std::string& /*second_input*/,
                  const std::string& /*output_file*/)
{
    return 0;
}
