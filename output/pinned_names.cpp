#include "output/pinned_names.h"

#include <cstring>

namespace {

// Linux machines have pages of 4, 16 or 64 KiB, and the region must start on
// a page of each. Other systems never make it read-only, and a PE image
// cannot align a section beyond 8 KiB.
#ifdef __linux__
constexpr std::size_t pinned_alignment = pinned_memory_size;
#else
constexpr std::size_t pinned_alignment = alignof(std::max_align_t);
#endif

alignas(pinned_alignment) char memory[pinned_memory_size];

constexpr std::size_t slot_size = pinned_memory_size / 2;

} // namespace

char* pinned_memory()
{
    return memory;
}

int pin_names(const std::string& temporary, const std::string& final_name, pinned_names& pinned)
{
    if (temporary.size() >= slot_size || final_name.size() >= slot_size) {
        return -1;
    }
    char* const temporary_slot = memory;
    char* const final_slot = memory + slot_size;
    std::memcpy(temporary_slot, temporary.c_str(), temporary.size() + 1);
    std::memcpy(final_slot, final_name.c_str(), final_name.size() + 1);
    pinned = {temporary_slot, final_slot, memory, pinned_memory_size};
    return 0;
}
