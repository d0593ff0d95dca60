# `cmake --build build --target uninstall`: removes what the last
# `cmake --install build` installed, as its record says
# (orvane_install_record, written by cmake/install_record.cmake): each file
# that is still the one installed, then each directory the installation
# created, once it is empty. A file changed since is left, and said so; so is
# a directory that holds anything else. The record goes last, so that an
# uninstallation stopped by a file it may not remove can be run again.
if(NOT EXISTS "${orvane_install_record}")
  message(STATUS "Nothing to uninstall: no installation of this build is recorded (${orvane_install_record});"
                 " none since `cmake --install`, or it was uninstalled already")
  return()
endif()
file(STRINGS "${orvane_install_record}" lines)

set(directories "")
foreach(line IN LISTS lines)
  if(line MATCHES "^file ([0-9a-f]+) (.+)$")
    set(path "${CMAKE_MATCH_2}")
    if(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
      message(STATUS "Gone already: ${path}")
      continue()
    endif()
    file(SHA256 "${path}" hash)
    if(NOT hash STREQUAL CMAKE_MATCH_1)
      message(STATUS "Changed since it was installed, left in place: ${path}")
      continue()
    endif()
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}")
      message(FATAL_ERROR "uninstall: cannot remove ${path}")
    endif()
  elseif(line MATCHES "^directory (.+)$")
    list(APPEND directories "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "uninstall: ${orvane_install_record} holds a line it cannot read: ${line}")
  endif()
endforeach()

# Deepest first: in reverse order of names, a directory comes before its parent.
list(SORT directories)
list(REVERSE directories)
foreach(directory IN LISTS directories)
  if(NOT IS_DIRECTORY "${directory}" OR IS_SYMLINK "${directory}")
    continue()
  endif()
  # The name as a pattern that matches only itself.
  string(REGEX REPLACE "([[*?])" "[\\1]" pattern "${directory}")
  file(GLOB contents LIST_DIRECTORIES true "${pattern}/*" "${pattern}/.*")
  if(contents)
    message(STATUS "Not empty, left in place: ${directory}")
    continue()
  endif()
  message(STATUS "Removing: ${directory}")
  file(REMOVE_RECURSE "${directory}")
endforeach()
file(REMOVE "${orvane_install_record}")
