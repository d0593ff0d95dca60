# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE), with
# CPACK_GENERATOR naming that generator.

# Archives get the time of the source's last commit as the time of every file
# in them, when the caller has not set SOURCE_DATE_EPOCH: two packages of the
# same commit are then the same bytes. Outside a git checkout, as in the source
# tarball, the time of CMakeLists.txt stands for it: git archive gives every
# file the commit's time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_ORVANE_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE orvane_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE orvane_git_status ERROR_QUIET)
  if(NOT orvane_git_status EQUAL 0 OR NOT orvane_commit_time MATCHES "^[0-9]+$")
    file(TIMESTAMP "${CPACK_ORVANE_SOURCE_DIR}/CMakeLists.txt" orvane_commit_time "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${orvane_commit_time}")
endif()

# The installations cpack makes into its staging directories leave the record
# of the user's last `cmake --install` as it was (cmake/install_record.cmake).
set(ENV{ORVANE_CPACK_STAGING} 1)

# Each Linux package takes the files of every installation and those of its
# own install component (cmake/packaging.cmake).
set(orvane_component_deb deb)
set(orvane_component_rpm rpm)
set(orvane_component_tgz tarball)
string(TOLOWER "${CPACK_GENERATOR}" orvane_generator)
if(DEFINED orvane_component_${orvane_generator} AND NOT CPACK_SYSTEM_NAME MATCHES "^win")
  list(SUBLIST CPACK_INSTALL_CMAKE_PROJECTS 0 2 orvane_project)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${orvane_project} ${orvane_component_${orvane_generator}} /)
endif()

# The tarball is named after the system and the processor it runs on:
# orvane-1.0-linux-x86_64.tar.gz, orvane-1.0-linux-aarch64.tar.gz. Its top is
# a prefix, bin/ and share/ with no directory above them, so that unpacking it
# into a prefix installs it (cmake/cpack_post_build.cmake packs it).
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  string(TOLOWER "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}-${CPACK_ORVANE_SYSTEM_PROCESSOR}"
         CPACK_PACKAGE_FILE_NAME)
endif()
