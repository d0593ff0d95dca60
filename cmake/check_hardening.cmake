# Checks that a built program has the hardening cmake/hardening.cmake asks
# for, from the binary alone, and fails naming each property it lacks.
#
#   cmake -DPROGRAM=file -DFORMAT=ELF|PE [options] -P check_hardening.cmake
#
# ELF (readelf, and objdump for the code):
#   READELF, OBJDUMP     the tools for the program's machine
#   OWN_CODE             a static library of the program's own code: its
#                        functions are the ones looked at in the program (the C
#                        library's are built with a stack protector anyway)
#   EXPECT_PIE           ON where the program must be a static PIE (ELF type DYN)
#   EXPECT_FORTIFY       ON where _FORTIFY_SOURCE applies (optimised builds)
#   - full RELRO: a GNU_RELRO segment, and where the program has a dynamic
#     section, BIND_NOW (a plain static program has none: the linker has
#     resolved every call, and the C library's start-up makes the segment
#     read-only after its own few relocations);
#   - the stack protector: a function of the program's own code that calls
#     __stack_chk_fail;
#   - _FORTIFY_SOURCE: a function of its own code that calls a checked
#     variant (__memcpy_chk, __snprintf_chk, ...);
#   - _GLIBCXX_ASSERTIONS: a function of its own code that calls the C++
#     library's report of a failed assertion (std::__glibcxx_assert_fail).
# Stack-clash protection leaves no mark to read: it probes only frames larger
# than a page, and the program has none.
# PE (objdump -p):
#   OBJDUMP              the MinGW-w64 objdump
#   - DllCharacteristics HIGH_ENTROPY_VA (ASLR with 64-bit entropy),
#     DYNAMIC_BASE (ASLR at all), NX_COMPAT (DEP), and the base relocations
#     kept (a .reloc directory, no "relocations stripped"), without which the
#     loader cannot move the image.
cmake_minimum_required(VERSION 3.21)

set(missing)

function(run_tool output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "check_hardening: ${ARGN} failed (${status}): ${errors}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

if(FORMAT STREQUAL "PE")
  run_tool(headers ${OBJDUMP} -p ${PROGRAM})
  # The flags stand one a line under DllCharacteristics, up to the next field.
  string(REGEX MATCH "\nDllCharacteristics[^\n]*\n([\t ]+[A-Z_]+\n)*" characteristics "${headers}")
  foreach(flag HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT)
    if(NOT characteristics MATCHES "\n[\t ]+${flag}\n")
      list(APPEND missing "DllCharacteristics lacks ${flag}")
    endif()
  endforeach()
  if(headers MATCHES "relocations stripped" OR NOT headers MATCHES "Base Relocation Directory \\[\\.reloc\\]")
    list(APPEND missing "no base relocations: the image cannot be moved")
  endif()
elseif(FORMAT STREQUAL "ELF")
  run_tool(headers ${READELF} -W --file-header --program-headers --dynamic ${PROGRAM})
  if(EXPECT_PIE AND NOT headers MATCHES "Type: +DYN ")
    list(APPEND missing "not a position-independent executable (ELF type is not DYN)")
  endif()
  if(NOT headers MATCHES "\n +GNU_RELRO ")
    list(APPEND missing "no GNU_RELRO segment: no RELRO")
  endif()
  if(headers MATCHES "\n +DYNAMIC " AND NOT headers MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW|\\(FLAGS_1\\)[^\n]*NOW")
    list(APPEND missing "no BIND_NOW: partial RELRO")
  endif()

  # The program's own functions: those the library of its code defines.
  run_tool(own_symbols ${NM} --defined-only --format=posix ${OWN_CODE})
  string(REGEX MATCHALL "\n[^ \n]+ [TtWw] " own_lines "\n${own_symbols}")
  set(own_functions)
  foreach(line IN LISTS own_lines)
    string(REGEX REPLACE "^\n([^ ]+) .*" "\\1" name "${line}")
    list(APPEND own_functions "${name}")
  endforeach()
  list(REMOVE_DUPLICATES own_functions)

  # Each function's first line and its calls of the protector's and the
  # checked variants, from the disassembly.
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${PROGRAM}
                  COMMAND grep -E -e "^[0-9a-f]+ <" -e "<(__[a-z0-9_]+_chk|__stack_chk_fail(_local)?|_ZSt21__glibcxx_assert_fail[A-Za-z0-9_]*)(@plt)?>"
                  RESULT_VARIABLE status OUTPUT_VARIABLE code)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "check_hardening: ${OBJDUMP} -d ${PROGRAM} failed")
  endif()
  string(REPLACE ";" "\\;" code "${code}")
  string(REPLACE "\n" ";" code "${code}")
  set(function "")
  set(protected)
  set(fortified)
  set(asserting)
  foreach(line IN LISTS code)
    if(line MATCHES "^[0-9a-f]+ <([^>]+)>:")
      set(function "${CMAKE_MATCH_1}")
    elseif(function IN_LIST own_functions)
      if(line MATCHES "<__stack_chk_fail")
        list(APPEND protected "${function}")
      elseif(line MATCHES "<_ZSt21__glibcxx_assert_fail")
        list(APPEND asserting "${function}")
      elseif(line MATCHES "<(__[a-z0-9_]+_chk)")
        list(APPEND fortified "${function}: ${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES protected)
  list(REMOVE_DUPLICATES fortified)
  list(REMOVE_DUPLICATES asserting)
  list(LENGTH protected protected_count)
  list(LENGTH asserting asserting_count)
  if(protected_count EQUAL 0)
    list(APPEND missing "no function of the program's own code calls __stack_chk_fail: no stack protector")
  endif()
  if(EXPECT_FORTIFY AND NOT fortified)
    list(APPEND missing "no function of the program's own code calls a checked variant: no _FORTIFY_SOURCE")
  endif()
  if(asserting_count EQUAL 0)
    list(APPEND missing "no function of the program's own code checks an assertion of the C++ library: no _GLIBCXX_ASSERTIONS")
  endif()
  message(STATUS "check_hardening: ${protected_count} functions with a stack protector, ${asserting_count} with "
                 "the C++ library's assertions; fortified calls: ${fortified}")
else()
  message(FATAL_ERROR "check_hardening: FORMAT must be ELF or PE")
endif()

if(missing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "check_hardening: ${PROGRAM} lacks:\n  ${missing}")
endif()
message(STATUS "check_hardening: ${PROGRAM}: hardened")
