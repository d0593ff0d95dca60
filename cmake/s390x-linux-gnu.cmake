# Cross-compiles for 64-bit IBM Z Linux (Debian package g++-s390x-linux-gnu):
# big-endian, so any assumption about byte order shows in its tests.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cross_triplet s390x-linux-gnu)
set(qemu_target s390x)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE s390x)
set(CPACK_RPM_PACKAGE_ARCHITECTURE s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
