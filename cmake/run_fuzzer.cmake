# Builds one coverage-guided fuzzer in a clang tree of its own and runs it
# for a few seconds. Run as a test (qv8_fuzzer in Qv8.cmake):
#   cmake -DSOURCE=... -DBINARY=... -DCLANGXX=... -DTARGET=... -DTARGET_DIR=...
#         -DMAX_LEN=... [-DSEEDS=file,file] -P run_fuzzer.cmake
foreach(var SOURCE BINARY CLANGXX TARGET TARGET_DIR MAX_LEN)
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

# QV8_JOBS, when set, limits the build on a shared machine.
set(jobs 4)
if(DEFINED ENV{QV8_JOBS})
  set(jobs $ENV{QV8_JOBS})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target ${TARGET} -j ${jobs} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building ${TARGET} failed")
endif()

set(seed_option "")
if(SEEDS)
  set(seed_option "-seed_inputs=${SEEDS}")
endif()
execute_process(COMMAND ${BINARY}/${TARGET_DIR}/${TARGET} -seed=1 -max_total_time=5 -timeout=10 -max_len=${MAX_LEN}
                        -rss_limit_mb=2048 -print_final_stats=1 ${seed_option}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} found a fault (exit ${rc})")
endif()
