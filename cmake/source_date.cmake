# Read by cpack (CPACK_PROJECT_CONFIG_FILE). Archives get the time of the
# source's last commit as the time of every file in them, when the caller
# has not set SOURCE_DATE_EPOCH: two packages of the same commit are then
# the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_ORVANE_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE orvane_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE orvane_git_status ERROR_QUIET)
  if(orvane_git_status EQUAL 0 AND orvane_commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${orvane_commit_time}")
  endif()
endif()
