# Builds the coverage-guided record-reader fuzzer in a clang tree of its own
# and runs it for a few seconds. Run as a test:
#   cmake -DSOURCE=... -DBINARY=... -DCLANGXX=... -P run_fuzzer.cmake
foreach(var SOURCE BINARY CLANGXX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja
            -DCMAKE_CXX_COMPILER=${CLANGXX} -DQV8_FUZZ=ON -DQV8_SANITIZE=OFF
            "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
            "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE ${BINARY}/CMakeCache.txt)
    message(FATAL_ERROR "configuring the fuzzer tree failed")
  endif()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target objrec_fuzzer -j 4 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzzer failed")
endif()

execute_process(COMMAND ${BINARY}/common/objcode/objrec_fuzzer -seed=1 -max_total_time=5 -max_len=1100
                        -rss_limit_mb=2048 -print_final_stats=1
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (exit ${rc})")
endif()
