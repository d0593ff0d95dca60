# What the Linux cross toolchain files share: Debian's cross compilers for
# cross_triplet (package g++-<triplet with dashes>), the target's libraries
# under /usr/<triplet>, and qemu-user (package qemu-user-static) to run what
# is built: CMake puts the emulator in front of the test programs, and the
# tests put it in front of the program they start (ORVANE_TEST_LAUNCHER).
# The program is linked statically, as the native plain build is (as a static
# PIE where the target's C library can: cmake/hardening.cmake), and so are
# the test programs (tests/CMakeLists.txt), so the emulator needs no library
# tree of the target.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# In the cache, where the checks read it (emulator in packaging/steps).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu_target}-static CACHE STRING "What runs this build's programs here")
