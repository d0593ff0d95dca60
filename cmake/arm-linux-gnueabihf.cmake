# Cross-compiles for 32-bit ARM Linux with hardware floating point, ARMv7
# (Debian package g++-arm-linux-gnueabihf): 32-bit size_t and long.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(cross_triplet arm-linux-gnueabihf)
set(qemu_target arm)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
set(CPACK_RPM_PACKAGE_ARCHITECTURE armv7hl)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
