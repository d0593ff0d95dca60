# Installation (binary and man page) and the Debian package built by
# `cpack -G DEB` in a build directory.
install(FILES ${PROJECT_SOURCE_DIR}/man/orvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "Orvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "merge two Intel HEX files into one FPGA Memory Initialization File")
set(CPACK_PACKAGE_DESCRIPTION
    "orvane reads two Intel HEX files, merges their bytes into one 16384 x 8 memory\n"
    "image (the second file wins where both give a byte) and writes the image as a\n"
    "Memory Initialization File (MIF) for FPGA design tools. It never leaves a\n"
    "partial or empty output behind, and its exit status tells whether it worked.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvane developers <orvane@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package depends on the C and C++ runtime libraries the binary links
# against, in the versions dpkg-shlibdeps (from dpkg-dev) finds in it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
