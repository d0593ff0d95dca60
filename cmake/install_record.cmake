# Run by every installation of this build (install(SCRIPT) rules in
# cmake/packaging.cmake), at its start (orvane_install_phase begin) and at its
# end (end). It writes the record that the uninstall target reads
# (cmake/uninstall.cmake): each file the installation wrote, with its SHA-256,
# and each directory it had to create. An uninstallation then removes exactly
# these, and leaves a file that was changed after it was installed.
#
# The record is a file of its own, orvane_install_record.txt in the build
# directory. CMake's install_manifest.txt would not do: cpack installs into
# its staging directories through the same rules and rewrites that file with
# the package's paths (/usr/bin/orvane), so an uninstallation of a /usr/local
# installation from it would remove the package's files. The installations
# cpack makes run with ORVANE_CPACK_STAGING set (cmake/cpack_config.cmake) and
# leave the record alone.
if(DEFINED ENV{ORVANE_CPACK_STAGING})
  return()
endif()

# The directories the installation may write in, as paths on this machine.
function(orvane_destination_directories result)
  set(directories "")
  foreach(directory IN LISTS orvane_install_directories)
    if(NOT IS_ABSOLUTE "${directory}")
      set(directory "${CMAKE_INSTALL_PREFIX}/${directory}")
    endif()
    # A relative prefix or DESTDIR is taken from the current directory, as
    # the installation takes it.
    get_filename_component(directory "${directory}" ABSOLUTE)
    if(NOT "$ENV{DESTDIR}" STREQUAL "")
      get_filename_component(directory "$ENV{DESTDIR}${directory}" ABSOLUTE)
    endif()
    list(APPEND directories "${directory}")
  endforeach()
  set(${result} "${directories}" PARENT_SCOPE)
endfunction()

if(orvane_install_phase STREQUAL "begin")
  # Each missing directory on the way to a destination, which the
  # installation may create.
  orvane_destination_directories(destinations)
  set(orvane_missing_directories "")
  foreach(directory IN LISTS destinations)
    while(NOT EXISTS "${directory}" AND NOT IS_SYMLINK "${directory}")
      list(APPEND orvane_missing_directories "${directory}")
      cmake_path(GET directory PARENT_PATH parent)
      if(parent STREQUAL directory)
        break()
      endif()
      set(directory "${parent}")
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES orvane_missing_directories)
  return()
endif()

# CMake lists the installed files without DESTDIR, as they are to be found
# once the staged tree is in place.
set(destdir "")
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  get_filename_component(destdir "$ENV{DESTDIR}" ABSOLUTE)
endif()
set(record "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  set(file "${destdir}${file}")
  file(SHA256 "${file}" hash)
  string(APPEND record "file ${hash} ${file}\n")
endforeach()
foreach(directory IN LISTS orvane_missing_directories)
  if(IS_DIRECTORY "${directory}")
    string(APPEND record "directory ${directory}\n")
  endif()
endforeach()
file(WRITE "${orvane_install_record}" "${record}")
message(STATUS "Recorded for `cmake --build ... --target uninstall`: ${orvane_install_record}")
