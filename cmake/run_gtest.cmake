# Runs one GoogleTest program, or one shard of its cases, as a single test
# (qv8_tests in Qv8.cmake, for trees where a process start per case costs
# more than the cases):
#   cmake -DPROGRAM=... [-DSHARD=i -DSHARDS=n] [-DTIMEOUT=s] -P run_gtest.cmake
# On failure it prints what a per-case run would have: the failed cases'
# output, the case that was running when the program died or hung, and
# the list of failures.
if(NOT DEFINED PROGRAM)
  message(FATAL_ERROR "PROGRAM not given")
endif()
if(DEFINED SHARDS AND SHARDS GREATER 1)
  set(ENV{GTEST_TOTAL_SHARDS} ${SHARDS})
  set(ENV{GTEST_SHARD_INDEX} ${SHARD})
endif()
set(timeout_option "")
if(TIMEOUT)
  set(timeout_option TIMEOUT ${TIMEOUT})
endif()
execute_process(COMMAND ${PROGRAM} --gtest_color=no
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc ${timeout_option})
if(rc STREQUAL "0")
  # Only the counts, so that a passing run stays short with -V too.
  string(REGEX MATCH "\\[  PASSED  \\][^\n]*" passed "${out}")
  string(REGEX MATCH "\\[  SKIPPED \\] [0-9]+ tests?," skipped "${out}")
  message("${passed} ${skipped}")
  return()
endif()
# Passed cases leave nothing but their two status lines; the rest stays.
string(REGEX REPLACE "\\[ RUN      \\] [^\n]*\n\\[       OK \\] [^\n]*\n" "" out "${out}")
string(REGEX REPLACE "\\[----------\\] [^\n]*\n" "" out "${out}")
message("${out}")
message(FATAL_ERROR "${PROGRAM} failed: ${rc}")
