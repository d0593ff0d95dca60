# What makes the plain build the fast one. A build runs the program thousands
# of times on small files, so start-up is most of a run: linked statically, it
# starts without the dynamic loader's work and with a third of the memory.
# Builds with the sanitizers or the fuzzer need their dynamic runtimes, and
# the Windows build is made static by its toolchain file.
set(orvane_static_default OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT ORVANE_SANITIZE AND NOT ORVANE_FUZZ)
  set(orvane_static_default ON)
endif()
option(ORVANE_STATIC "Link the program statically" ${orvane_static_default})

if(ORVANE_STATIC)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles("#include <cstdio>\nint main() { return std::puts(\"\") < 0; }" ORVANE_STATIC_LIBRARIES_FOUND)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(ORVANE_STATIC_LIBRARIES_FOUND AND ORVANE_STATIC_PIE)
    target_link_options(orvane PRIVATE -static-pie) # at a random address (cmake/hardening.cmake)
  elseif(ORVANE_STATIC_LIBRARIES_FOUND)
    target_link_options(orvane PRIVATE -static)
  else()
    message(STATUS "orvane: no static C and C++ libraries (libc6-dev, libstdc++-12-dev): "
                   "linking dynamically, so every run starts more slowly")
  endif()
endif()

# No link-time optimisation: with it, g++ takes the loader, and with it the
# decoding of a record's fields, into the conversion run and leaves the
# decoding loop there unvectorized, six times slower per record. Compiled
# file by file, the decoding is a function of its own and g++ vectorizes it.
