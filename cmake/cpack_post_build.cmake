# Run by cpack after each generator has made its package and before it copies
# the package out of its staging directory (CPACK_POST_BUILD_SCRIPTS). It
# mends what CPack makes differently from one file system, directory or user
# to the next, so that every build of a commit gives the same bytes:
#
#   .deb     CPack adds the sizes the file system gives its directories to
#            Installed-Size; the field is computed again by Debian's rule.
#   .tar.gz  CPack takes the files in the order the file system lists them
#            (and would put a directory above the tarball's prefix),
#   .zip     and the zip holds the packager's user and group ids: both are
#            packed again in name order, owned by no one, with the time of
#            SOURCE_DATE_EPOCH (cmake/cpack_config.cmake).
#
# The RPM needs nothing here: rpm orders its files itself, and the macros in
# cmake/packaging.cmake fix its times and its build host.

# orvane_run(COMMAND ...): runs the command and stops cpack, with its output,
# if it fails.
function(orvane_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command}: ${status}\n${output}")
  endif()
endfunction()

# orvane_find_tool(VARIABLE NAME PACKAGE): the program NAME, from the Debian package PACKAGE.
function(orvane_find_tool variable name package)
  find_program(${variable} ${name})
  if(NOT ${variable})
    message(FATAL_ERROR "${name} is missing (Debian package ${package}): it makes the package reproducible")
  endif()
endfunction()

# The Installed-Size of deb-substvars(5), as dpkg-gencontrol computes it: each
# regular file and symbolic link counts its size in KiB, rounded up, and every
# other entry of the package's tree, its root and each directory, counts 1.
# The tree is the package's own contents, unpacked; dpkg-deb then builds the
# package again from it, with the files' owners and times of the original.
function(orvane_set_installed_size package)
  orvane_find_tool(ORVANE_DPKG_DEB dpkg-deb dpkg)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/installed-size")
  file(REMOVE_RECURSE "${tree}")
  orvane_run(${ORVANE_DPKG_DEB} --raw-extract "${package}" "${tree}")
  execute_process(COMMAND find . -path ./DEBIAN -prune -o -printf "%y %s\\n"
                  WORKING_DIRECTORY "${tree}" OUTPUT_VARIABLE entries RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot list ${tree}")
  endif()
  string(REGEX MATCHALL "[a-z] [0-9]+" entries "${entries}")
  set(size 0)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^[fl] ([0-9]+)$")
      math(EXPR size "${size} + (${CMAKE_MATCH_1} + 1023) / 1024")
    else()
      math(EXPR size "${size} + 1")
    endif()
  endforeach()

  set(control "${tree}/DEBIAN/control")
  file(READ "${control}" fields)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${size}\n" fields "${fields}")
  file(WRITE "${control}" "${fields}")
  # The permissions dpkg-deb asks of the control directory, whatever the umask.
  file(CHMOD "${tree}/DEBIAN" DIRECTORY_PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  orvane_run(${ORVANE_DPKG_DEB} --root-owner-group -Zgzip --build "${tree}" "${package}")
  file(REMOVE_RECURSE "${tree}")
endfunction()

# The tarball again from the staged files (CPACK_TEMPORARY_DIRECTORY), in name
# order, owned by root, files 644 and programs and directories 755 whatever the
# umask, every time SOURCE_DATE_EPOCH. The tarball is a prefix: its entries,
# bin/ and share/, stand at its top, with no entry for the top itself, which
# would give the directory it is unpacked into the tarball's mode and time.
function(orvane_repack_tarball package)
  orvane_find_tool(ORVANE_TAR tar tar)
  orvane_find_tool(ORVANE_GZIP gzip gzip)
  file(GLOB entries RELATIVE "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/*")
  list(SORT entries)
  execute_process(COMMAND ${ORVANE_TAR} --create --file=- --format=gnu --sort=name --owner=0 --group=0
                          --numeric-owner --mode=go-w,a+rX --mtime=@$ENV{SOURCE_DATE_EPOCH}
                          -C "${CPACK_TEMPORARY_DIRECTORY}" ${entries}
                  COMMAND ${ORVANE_GZIP} -9n
                  OUTPUT_FILE "${package}" RESULTS_VARIABLE statuses)
  if(NOT statuses STREQUAL "0;0")
    message(FATAL_ERROR "cannot pack ${package} again from ${CPACK_TEMPORARY_DIRECTORY}")
  endif()
endfunction()

# The zip again from the staged files, in name order, without the extra
# fields that hold the packager's ids (zip -X), every time SOURCE_DATE_EPOCH
# in UTC (a zip holds local times). The files' modes come from the install
# rules: programs 755, others 644.
function(orvane_repack_zip package)
  orvane_find_tool(ORVANE_ZIP zip zip)
  cmake_path(GET CPACK_TEMPORARY_DIRECTORY PARENT_PATH parent)
  cmake_path(GET CPACK_TEMPORARY_DIRECTORY FILENAME top)
  execute_process(COMMAND find "${top}" -type f WORKING_DIRECTORY "${parent}" OUTPUT_VARIABLE files)
  string(REGEX REPLACE "\n$" "" files "${files}")
  string(REPLACE "\n" ";" files "${files}")
  list(SORT files)
  list(JOIN files "\n" names)
  file(WRITE "${parent}/zip-names" "${names}\n")
  foreach(file IN LISTS files)
    orvane_run(touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} "${parent}/${file}")
  endforeach()
  file(REMOVE "${package}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${ORVANE_ZIP} -X -D -9 -q "${package}" -@
                  WORKING_DIRECTORY "${parent}" INPUT_FILE "${parent}/zip-names" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot pack ${package} again from ${CPACK_TEMPORARY_DIRECTORY}")
  endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    orvane_set_installed_size("${package}")
  elseif(package MATCHES "\\.tar\\.gz$")
    orvane_repack_tarball("${package}")
  elseif(package MATCHES "\\.zip$")
    orvane_repack_zip("${package}")
  endif()
endforeach()
