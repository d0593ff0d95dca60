#include "sandbox/sandbox.h"

// Only the Linux build confines a run (sandbox_linux.cpp); elsewhere, Windows
// included, the run keeps the caller's rights.
sandbox_entered enter_sandbox(const std::string& /*output_directory*/, const pinned_names& /*pinned*/,
                              std::initializer_list<int> /*descriptors_in_use*/)
{
    return {0, false};
}

bool prepare_for_confinement(std::FILE* /*output_stream*/, const pinned_names& /*pinned*/)
{
    return false;
}
