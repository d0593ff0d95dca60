#ifndef ORVANE_OUTPUT_PINNED_NAMES_H
#define ORVANE_OUTPUT_PINNED_NAMES_H

#include <cstddef>
#include <string>

// The two names a confined run still acts on: its temporary, which it renames
// over the output or removes, and the output's final name. They are copied
// once into memory of their own, in the program's static data, which
// confine_run makes read-only before it installs its system-call filter; the
// filter then allows rename and unlink only with these very addresses, and
// keeps them read-only (filter_system_calls). A fault in reading an input can
// then neither point those calls at other names nor change what lies at these
// addresses.
struct pinned_names {
    const char* temporary;
    const char* final_name;
    void* memory;            // the memory that holds both, to be made read-only
    std::size_t memory_size;
};

// The memory that holds the names: page-aligned and a whole number of pages
// on every machine the program runs on, up to aarch64 kernels with 64 KiB
// pages, so that making it read-only touches nothing else.
constexpr std::size_t pinned_memory_size = std::size_t{64} * 1024;
char* pinned_memory();

// Copies both names into that memory and sets pinned to the copies. Returns
// -1 when they do not fit, which no name a system call takes reaches (each
// has half of the memory, 32 KiB, far beyond PATH_MAX).
int pin_names(const std::string& temporary, const std::string& final_name, pinned_names& pinned);

#endif
