# Installation and packages: on Linux the binary, the man page compressed as
# Debian does (gzip -9n: no name, no time stamp) and the bash completion, and
# the Debian package built by `cpack -G DEB`; on Windows orvane.exe, the README
# and the manual as HTML side by side, and the zip built by `cpack -G ZIP`.
set(orvane_manual ${PROJECT_SOURCE_DIR}/man/orvane.1)
if(WIN32)
  find_program(ORVANE_MANDOC mandoc REQUIRED)
  add_custom_command(OUTPUT orvane.html
                     COMMAND ${ORVANE_MANDOC} -T html ${orvane_manual} > orvane.html
                     DEPENDS ${orvane_manual} VERBATIM)
  add_custom_target(orvane_manual ALL DEPENDS orvane.html)
  install(TARGETS orvane RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_BINARY_DIR}/orvane.html DESTINATION .)
else()
  find_program(ORVANE_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT orvane.1.gz
                     COMMAND ${ORVANE_GZIP} -9n -c ${orvane_manual} > orvane.1.gz
                     DEPENDS ${orvane_manual} VERBATIM)
  add_custom_target(orvane_manual ALL DEPENDS orvane.1.gz)
  install(TARGETS orvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash_completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME orvane)
endif()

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
# The package's directories get the same modes whatever the packager's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_ORVANE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/source_date.cmake)

if(NOT WIN32)
  # What Debian asks of every package besides its files: a changelog in its
  # documentation directory, and the reason for the static link, which its
  # checker would otherwise report.
  add_custom_command(OUTPUT changelog.gz
                     COMMAND ${ORVANE_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > changelog.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
  add_custom_target(orvane_changelog ALL DEPENDS changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orvane)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvane developers <orvane@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package depends on the C and C++ runtime libraries the binary links
# against, in the versions dpkg-shlibdeps (from dpkg-dev) finds in it; the
# static default build has none. The scan needs the file program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
