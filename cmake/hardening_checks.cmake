# The hardening of cmake/hardening.cmake checked on the program after every
# link (cmake/check_hardening.cmake), so that no build, on any machine, makes
# a program without it; the test suite checks it again, and checks that the
# check fails on a program built without it (tests/CMakeLists.txt).
set(ORVANE_HARDENING_CHECK)
if(ORVANE_HARDEN AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(orvane_static_pie OFF)
  if(ORVANE_STATIC AND ORVANE_STATIC_LIBRARIES_FOUND AND ORVANE_STATIC_PIE)
    set(orvane_static_pie ON)
  endif()
  set(ORVANE_HARDENING_CHECK -DFORMAT=ELF -DREADELF=${CMAKE_READELF} -DOBJDUMP=${CMAKE_OBJDUMP} -DNM=${CMAKE_NM}
      -DEXPECT_FORTIFY=$<NOT:$<CONFIG:Debug>>)
  set(ORVANE_HARDENING_CHECK_PROGRAM ${ORVANE_HARDENING_CHECK} -DEXPECT_PIE=${orvane_static_pie}
      -DOWN_CODE=$<TARGET_FILE:orvane_core>)
elseif(ORVANE_HARDEN AND WIN32)
  set(ORVANE_HARDENING_CHECK -DFORMAT=PE -DOBJDUMP=${CMAKE_OBJDUMP})
  set(ORVANE_HARDENING_CHECK_PROGRAM ${ORVANE_HARDENING_CHECK})
endif()
if(ORVANE_HARDENING_CHECK AND (NOT CMAKE_OBJDUMP OR (NOT WIN32 AND (NOT CMAKE_READELF OR NOT CMAKE_NM))))
  # binutils come with g++ and with Debian's cross and MinGW-w64 compilers.
  # Without them the check cannot run, and a build that skipped it could lose
  # the hardening unseen.
  message(FATAL_ERROR "orvane: readelf, objdump or nm of the target is missing (binutils), so the hardening "
                      "cannot be checked; install them, or build with -DORVANE_HARDEN=OFF")
endif()
if(ORVANE_HARDENING_CHECK)
  add_custom_command(TARGET orvane POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:orvane> ${ORVANE_HARDENING_CHECK_PROGRAM}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_hardening.cmake
    VERBATIM)
endif()
