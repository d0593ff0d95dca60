# cmake -DFUZZER=... -DNAME=... -DSECONDS=... -DDICTIONARY=... -DWORK=... -DSEEDS=... -P run_fuzzer.cmake
# Runs one libFuzzer target for SECONDS from its SEEDS, growing its corpus in
# WORK/corpus/NAME. Any finding (crash, sanitizer report, failed check, hang,
# leak) fails; the input that caused it is kept in WORK/findings/ and shown
# here, since libFuzzer itself prints only inputs of up to 256 bytes.
file(MAKE_DIRECTORY "${WORK}/corpus/${NAME}" "${WORK}/findings")
file(GLOB earlier "${WORK}/findings/${NAME}-*")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -max_len=8192 -print_final_stats=1
          -dict=${DICTIONARY} -artifact_prefix=${WORK}/findings/${NAME}- "${WORK}/corpus/${NAME}" ${SEEDS}
  RESULT_VARIABLE status)
if(status EQUAL 0)
  return()
endif()
file(GLOB findings "${WORK}/findings/${NAME}-*")
if(earlier)
  list(REMOVE_ITEM findings ${earlier})
endif()
foreach(finding IN LISTS findings)
  file(SIZE "${finding}" size)
  file(READ "${finding}" bytes LIMIT 512 HEX)
  string(REGEX REPLACE "(................................)" "\\1\n" bytes "${bytes}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1 " bytes "${bytes}")
  message("-- ${finding}: ${size} bytes, the first 512 in hex:\n${bytes}")
endforeach()
message(FATAL_ERROR "${NAME}: finding (status ${status}); its input is kept in ${WORK}/findings/")
