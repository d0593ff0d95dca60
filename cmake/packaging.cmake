# Installation and packages.
#
# What every installation gets, `cmake --install build` as much as a package: on
# Linux the binary, the man page compressed as Debian does (gzip -9n: no name,
# no time stamp) and the bash completion; on Windows orvane.exe, a readme, the
# licence and the manual as HTML side by side, which `cpack -G ZIP` packs.
#
# Each Linux package adds what its format asks for, from an install component
# of its own that a plain installation leaves out (EXCLUDE_FROM_ALL):
#   deb      share/doc/orvane/copyright and changelog.gz, the lintian override,
#            and the examples in share/doc/orvane/examples
#   rpm      share/licenses/orvane/LICENSE, and the examples in
#            share/doc/orvane/examples
#   tarball  share/doc/orvane/LICENSE and README, and the examples in
#            share/doc/orvane/examples: the tarball is laid out as a prefix,
#            so that unpacking it into one installs it
# cmake/cpack_config.cmake gives each cpack generator its component, and
# cmake/cpack_post_build.cmake makes the packages the same bytes wherever they
# are built.
set(orvane_manual ${PROJECT_SOURCE_DIR}/man/orvane.1)
set(orvane_packaging ${PROJECT_SOURCE_DIR}/packaging)

# Every directory an installation may put files in, relative to the prefix:
# the record of an installation lists those it had to create
# (cmake/install_record.cmake), so that the uninstall target removes them too.
set(orvane_bin_dir ${CMAKE_INSTALL_BINDIR})
set(orvane_man_dir ${CMAKE_INSTALL_MANDIR}/man1)
set(orvane_completion_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
set(orvane_lintian_dir ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
set(orvane_license_dir ${CMAKE_INSTALL_DATADIR}/licenses/${PROJECT_NAME})
set(orvane_examples_dir ${CMAKE_INSTALL_DOCDIR}/examples)
file(STRINGS ${orvane_packaging}/examples orvane_examples REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${orvane_packaging}/examples)
set(orvane_install_directories
    . ${orvane_bin_dir} ${orvane_man_dir} ${orvane_completion_dir} ${CMAKE_INSTALL_DOCDIR} ${orvane_lintian_dir}
    ${orvane_license_dir} ${orvane_examples_dir} examples)
foreach(example IN LISTS orvane_examples)
  cmake_path(GET example PARENT_PATH folder)
  if(folder)
    list(APPEND orvane_install_directories ${orvane_examples_dir}/${folder} examples/${folder})
  endif()
endforeach()
list(REMOVE_DUPLICATES orvane_install_directories)
set(orvane_install_record ${CMAKE_BINARY_DIR}/orvane_install_record.txt)
install(CODE "set(orvane_install_record \"${orvane_install_record}\")
set(orvane_install_directories \"${orvane_install_directories}\")
set(orvane_install_phase begin)" ALL_COMPONENTS)
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_record.cmake ALL_COMPONENTS)

# The examples a user starts from, as packaging/examples lists them.
# orvane_install_examples(DESTINATION COMPONENT): installs them in DESTINATION,
# each in its folder under it.
function(orvane_install_examples destination component)
  foreach(example IN LISTS orvane_examples)
    cmake_path(GET example PARENT_PATH folder)
    if(folder)
      set(folder /${folder})
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/examples/${example} DESTINATION ${destination}${folder} ${component})
  endforeach()
endfunction()

if(WIN32)
  # The manual as one page with its stylesheet inside (cmake/html_manual.cmake).
  find_program(ORVANE_MANDOC mandoc REQUIRED)
  add_custom_command(OUTPUT orvane.html
                     COMMAND ${CMAKE_COMMAND} -D mandoc=${ORVANE_MANDOC} -D manual=${orvane_manual}
                             -D stylesheet=${orvane_packaging}/manual.css -D html=orvane.html
                             -P ${PROJECT_SOURCE_DIR}/cmake/html_manual.cmake
                     DEPENDS ${orvane_manual} ${orvane_packaging}/manual.css ${PROJECT_SOURCE_DIR}/cmake/html_manual.cmake
                     VERBATIM)
  add_custom_target(orvane_manual ALL DEPENDS orvane.html)
  # Text files with the line ends every Windows editor shows as lines.
  configure_file(${orvane_packaging}/windows-readme.txt README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS orvane RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
                ${CMAKE_CURRENT_BINARY_DIR}/orvane.html DESTINATION .)
  orvane_install_examples(examples "")
else()
  find_program(ORVANE_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT orvane.1.gz
                     COMMAND ${ORVANE_GZIP} -9n -c ${orvane_manual} > orvane.1.gz
                     DEPENDS ${orvane_manual} VERBATIM)
  add_custom_target(orvane_manual ALL DEPENDS orvane.1.gz)
  install(TARGETS orvane RUNTIME DESTINATION ${orvane_bin_dir})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvane.1.gz DESTINATION ${orvane_man_dir})
  install(FILES ${orvane_packaging}/bash_completion DESTINATION ${orvane_completion_dir} RENAME orvane)

  # The Debian package: a changelog and the copyright file in its
  # documentation directory, and the reason for the static link, which its
  # checker would otherwise report.
  add_custom_command(OUTPUT changelog.gz
                     COMMAND ${ORVANE_GZIP} -9n -c ${orvane_packaging}/changelog > changelog.gz
                     DEPENDS ${orvane_packaging}/changelog VERBATIM)
  add_custom_target(orvane_changelog ALL DEPENDS changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz ${CMAKE_CURRENT_BINARY_DIR}/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES ${orvane_packaging}/lintian-overrides DESTINATION ${orvane_lintian_dir} RENAME orvane
          COMPONENT deb EXCLUDE_FROM_ALL)
  # Examples where Debian and Fedora keep a package's examples.
  orvane_install_examples(${orvane_examples_dir} "COMPONENT;deb;EXCLUDE_FROM_ALL")

  # The RPM: the licence where RPM-based systems keep licences, marked as one
  # (CPACK_RPM_USER_FILELIST below).
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${orvane_license_dir} COMPONENT rpm EXCLUDE_FROM_ALL)
  orvane_install_examples(${orvane_examples_dir} "COMPONENT;rpm;EXCLUDE_FROM_ALL")

  # The tarball for any Linux, a prefix of its own: the licence, a short
  # readme and the examples in its documentation directory, beside the
  # program, the manual and the completion.
  configure_file(${orvane_packaging}/linux-readme.txt README @ONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/README DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT tarball EXCLUDE_FROM_ALL)
  orvane_install_examples(${orvane_examples_dir} "COMPONENT;tarball;EXCLUDE_FROM_ALL")
endif()

# The end of every installation: the record is written (cmake/install_record.cmake).
install(CODE "set(orvane_install_phase end)" ALL_COMPONENTS)
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_record.cmake ALL_COMPONENTS)
# Removes what the last `cmake --install` of this build directory installed.
add_custom_target(uninstall
                  COMMAND ${CMAKE_COMMAND} -D orvane_install_record=${orvane_install_record}
                          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
                  VERBATIM)

set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The Orvane authors")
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
set(CPACK_ORVANE_SYSTEM_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_config.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_post_build.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvane developers <orvane@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package depends on the C and C++ runtime libraries the binary links
# against, in the versions dpkg-shlibdeps (from dpkg-dev) finds in it; the
# static default build has none. The scan needs the file program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(${PROJECT_SOURCE_DIR}/cmake/debian_copyright.cmake)

# The RPM, named as RPM-based systems name it: orvane-1.0-1.x86_64.rpm. A cross
# build's toolchain file names its architecture (CPACK_RPM_PACKAGE_ARCHITECTURE).
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
# RPM summaries start with a capital letter, Debian's without.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 orvane_summary_start)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 orvane_summary_rest)
string(TOUPPER "${orvane_summary_start}" orvane_summary_start)
set(CPACK_RPM_PACKAGE_SUMMARY "${orvane_summary_start}${orvane_summary_rest}")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Engineering")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_USER_FILELIST "%license /usr/${orvane_license_dir}/LICENSE")
# Directories that the system's own packages own; the package adds files to them.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/licenses /usr/share/bash-completion
    /usr/share/bash-completion/completions)
# The files as cpack staged them, stripped by the target's strip already: none
# of rpmbuild's scripts that strip and compress again, which would use the
# build machine's tools on another machine's binary.
set(CPACK_RPM_SPEC_INSTALL_POST /bin/true)
include(${PROJECT_SOURCE_DIR}/cmake/rpm_changelog.cmake)
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
# The packager is the Debian package's maintainer. The same bytes from every
# build of a commit: the build time and every file's time are
# SOURCE_DATE_EPOCH (cmake/cpack_config.cmake sets it), the build host a fixed
# name; no links under /usr/lib/.build-id, which belong to debugging packages.
# The program is a static PIE: rpm sees its GNU hash section and would require
# the dynamic loader's support for it, but no loader ever runs the program, so
# that requirement is dropped and the package needs nothing on the system.
set(CPACK_RPM_SPEC_MORE_DEFINE
    "%define packager ${CPACK_DEBIAN_PACKAGE_MAINTAINER}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none
%global __requires_exclude ^rtld[(]GNU_HASH[)]$")

include(CPack)
