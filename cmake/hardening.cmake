# The hardening Debian and Fedora build their packages with, for the program:
# the converter and the libraries it is made of. The test programs' own code
# is built without it: they check the program, not themselves, and
# _FORTIFY_SOURCE's warnings about their code would stop a -Werror build. The
# builds with the sanitizers or the fuzzer go without it too: their own checks
# replace these, and they are never shipped.
#
#   -fstack-protector-strong    a canary before the return address of every
#                               function with an array or an address taken
#   -D_FORTIFY_SOURCE=3         the C library's copies and formats checked
#                               against the size of their destination
#   -fstack-clash-protection    a large stack frame touched page by page, so
#                               that it cannot jump over the guard page
#   -D_GLIBCXX_ASSERTIONS       the C++ library's bounds and preconditions
#   -Wl,-z,relro,-z,now         every relocation done at start-up and the
#                               pages that hold them made read-only (full RELRO)
#   -static-pie                 the static program loaded at a random address,
#                               where the target's C library can (its rcrt1.o)
#
# Left out: -fcf-protection. Debian's static C library is not built with it,
# so the linker drops the marking from the program and the processor never
# enforces it: the instructions would protect nothing. On Windows, MinGW-w64
# already gives ASLR with high entropy, DEP and a relocatable image; they are
# checked on the built program (cmake/check_hardening.cmake), so that a change
# of toolchain cannot lose them. What each costs: docs/performance.md.
set(orvane_harden_default OFF)
if(NOT ORVANE_SANITIZE AND NOT ORVANE_FUZZ)
  set(orvane_harden_default ON)
endif()
option(ORVANE_HARDEN "Build the program with the distributions' hardening flags" ${orvane_harden_default})

set(orvane_program_targets orvane orvane_core orvane_sandbox)
set(ORVANE_STATIC_PIE OFF)

if(ORVANE_HARDEN AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(target IN LISTS orvane_program_targets)
    target_compile_options(${target} PRIVATE -fstack-protector-strong -fstack-clash-protection)
    # _FORTIFY_SOURCE needs the optimiser, which a Debug build does not run.
    # A toolchain may define it already, at another level: undefined first.
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
    target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
  endforeach()
  target_link_options(orvane PRIVATE LINKER:-z,relro,-z,now)

  # -static-pie where the static C library has its start-up code for it
  # (Debian's x86-64 and aarch64 ones have; armhf and s390x have not, and stay
  # plain static): cmake/fast_build.cmake links with it. The program's own
  # code is then compiled as position independent code, as the C library's
  # already is.
  if(NOT ORVANE_SANITIZE AND NOT ORVANE_FUZZ)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_compiles("#include <cstdio>\nint main() { return std::puts(\"\") < 0; }" ORVANE_STATIC_PIE_LINKS)
    # Relative relocations packed (DT_RELR): a static PIE relocates itself at
    # start-up, and the packed table is a tenth of the size to read. Only
    # on x86-64, where binutils 2.40 has it; for aarch64 it warns that it
    # ignores the option.
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie LINKER:-z,pack-relative-relocs LINKER:--fatal-warnings)
    check_cxx_source_compiles("#include <cstdio>\nint main() { return std::puts(\"\") < 0; }" ORVANE_PACKED_RELOCATIONS)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(ORVANE_STATIC_PIE_LINKS)
      set(ORVANE_STATIC_PIE ON)
      foreach(target IN LISTS orvane_program_targets)
        target_compile_options(${target} PRIVATE -fPIE)
      endforeach()
      if(ORVANE_PACKED_RELOCATIONS AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
        target_link_options(orvane PRIVATE LINKER:-z,pack-relative-relocs)
      endif()
    else()
      message(STATUS "orvane: this C library cannot make a static PIE (no rcrt1.o): "
                     "linking statically at a fixed address")
    endif()
  endif()
endif()
