#include "sandbox/sandbox.h"

// Only the Linux build confines a run (sandbox_linux.cpp); elsewhere, Windows
// included, the run keeps the caller's rights, and its allocations need no
// setting, since nothing refuses it a call.
void allocate_from_heap_only() {}

confinement confine_run(const std::string& /*output_directory*/, const pinned_names& /*pinned*/,
                        std::initializer_list<int> /*descriptors_in_use*/)
{
    return {false, 0, false};
}
