# Shared build helpers for every module group.

# The installation tree that the programs find themselves in.
set(QV8_VERSION_DIR ${CMAKE_BINARY_DIR}/qv8/v2.50 CACHE INTERNAL "installation version directory")
foreach(sub bin docs zep/bin zep/dat/ini zep/dat/cfgdata zep-as/bin qel/bin)
  file(MAKE_DIRECTORY ${QV8_VERSION_DIR}/${sub})
endforeach()

# qv8_library(NAME DIR [LIBS ...]): a static library of every .cpp in DIR.
function(qv8_library name dir)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${dir})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# qv8_program(NAME DEST SOURCES... [LIBS ...]): a program placed in the
# installation tree under DEST (e.g. "bin" or "zep/bin").
function(qv8_program name dest)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name} ${A_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV8_VERSION_DIR}/${dest})
  # Copies of the installation wait for every part of it (QV8_INSTALLED).
  set_property(GLOBAL APPEND PROPERTY QV8_INSTALLED ${name})
endfunction()

# qv8_install_files(TARGET FROM dir TO dir FILES paths...): copies each file
# (a path below FROM) to the same path below TO in the installation tree,
# again whenever it changes; TARGET, built by default, stands for them all.
function(qv8_install_files target)
  cmake_parse_arguments(A "" "FROM;TO" "FILES" ${ARGN})
  set(outputs)
  foreach(f ${A_FILES})
    set(out ${A_TO}/${f})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${A_FROM}/${f} ${out}
      DEPENDS ${A_FROM}/${f}
      COMMENT "Installing ${f}")
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  set_property(GLOBAL APPEND PROPERTY QV8_INSTALLED ${target})
endfunction()

# qv8_test_options(TARGET): the compile options of test sources.
function(qv8_test_options name)
  # Fixtures in anonymous namespaces are fine in a test file; included into a
  # batch they would be reported as if shared between files.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # Test sources are most of the build; optimising them and their debug
  # information buys nothing that the code under test needs. Set
  # QV8_TEST_DEBUG to debug a test.
  if(NOT QV8_TEST_DEBUG)
    target_compile_options(${name} PRIVATE -g0)
  endif()
  if(QV8_SANITIZE)
    # The code under test keeps its instrumentation; the test sources
    # themselves build several times faster without it.
    target_compile_options(${name} PRIVATE -O0 -fno-sanitize=all)
    target_compile_definitions(${name} PRIVATE QV8_SANITIZED=1)
  elseif(NOT QV8_TEST_DEBUG)
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# What every program supplies to the library (cleanup, tool name), for tests.
# It also owns the precompiled test framework headers that every test
# program reuses: parsed once per build instead of once per batch, where
# they were half of a batch's time. It therefore compiles with the options
# of the test sources, which a reused header must share.
find_package(GTest REQUIRED)
add_library(qv8_test_support OBJECT ${CMAKE_SOURCE_DIR}/tests/support/program_support.cpp)
target_include_directories(qv8_test_support PRIVATE ${CMAKE_SOURCE_DIR}/common)
# The framework's own definitions too, or the header would not be reused.
target_link_libraries(qv8_test_support PRIVATE GTest::gmock GTest::gtest)
qv8_test_options(qv8_test_support)
target_precompile_headers(qv8_test_support PRIVATE <gtest/gtest.h> <gmock/gmock.h>)

# qv8_tests(NAME DIR [LIBS ...] [SHARDS n]): one GoogleTest program of every
# .cpp in DIR. SHARDS splits the program's cases between n processes where
# they run as whole programs (QV8_TEST_PER_CASE off), so that a long program
# does not end up the last test of a parallel run alone.
# In the sanitizer tree an instrumented start costs more than most cases,
# so there the programs run whole by default.
if(QV8_SANITIZE)
  set(per_case OFF)
else()
  set(per_case ON)
endif()
option(QV8_TEST_PER_CASE "Run every test case as a test of its own (off: each test program, or shard of it, as one)"
       ${per_case})
set(QV8_TEST_PROGRAM_TIMEOUT 900 CACHE STRING "Seconds a whole test program or shard may run")

# In the sanitizer tree every test runs its programs with leak detection,
# whatever ASAN_OPTIONS says otherwise (the last setting wins), except the
# tests named in QV8_LEAKING_TESTS, whose programs do not free all they
# hold at their exit yet.
function(qv8_leak_check test name)
  if(NOT QV8_SANITIZE)
    return()
  endif()
  set(leaks 1)
  if(name IN_LIST QV8_LEAKING_TESTS)
    set(leaks 0)
  endif()
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
               "ASAN_OPTIONS=string_append::detect_leaks=${leaks}"
               "LSAN_OPTIONS=string_append::suppressions=${QV8_CMAKE_DIR}/lsan_codegen.supp:print_suppressions=0")
endfunction()
set(QV8_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
function(qv8_tests name dir)
  cmake_parse_arguments(A "" "SHARDS" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # Test sources compile in batches: the test framework's headers, parsed
  # once per batch instead of once per file, are most of their cost. A
  # test file's own helpers therefore need names no other file of its
  # module uses.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${name} PRIVATE qv8_test_support ${A_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QV8_VERSION_DIR="${QV8_VERSION_DIR}"
                                             QV8_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
  qv8_test_options(${name})
  target_precompile_headers(${name} REUSE_FROM qv8_test_support)
  if(QV8_TEST_PER_CASE)
    set(leak_check "")
    if(QV8_SANITIZE)
      set(leaks 1)
      if(name IN_LIST QV8_LEAKING_TESTS)
        set(leaks 0)
      endif()
      set(leak_check ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=${leaks}"
                     "LSAN_OPTIONS=string_append::suppressions=${QV8_CMAKE_DIR}/lsan_codegen.supp:print_suppressions=0")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ${leak_check})
    return()
  endif()
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(i RANGE ${last})
    set(test ${name})
    if(A_SHARDS GREATER 1)
      math(EXPR n "${i} + 1")
      set(test ${name}_${n}of${A_SHARDS})
    endif()
    # The script's own limit comes first, so that a hang is reported with
    # the case that hung.
    add_test(NAME ${test}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DSHARD=${i} -DSHARDS=${A_SHARDS}
                     -DTIMEOUT=${QV8_TEST_PROGRAM_TIMEOUT} -P ${QV8_CMAKE_DIR}/run_gtest.cmake)
    math(EXPR outer "${QV8_TEST_PROGRAM_TIMEOUT} + 60")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${outer})
    qv8_leak_check(${test} ${name})
  endforeach()
endfunction()

# qv8_fuzzer(NAME TARGET target.cpp... SMOKE driver.cpp... LIBS ... [SMOKE_RUNS n] [MAX_LEN n] [SEEDS file...]):
# fuzzing of a reader of outside files. Every build runs NAME_fuzz_smoke, a
# short repeatable mutation run of the fuzz target. The coverage-guided
# NAME_fuzzer runs for a few seconds in a sanitizer tree built by clang;
# with QV8_FUZZ_CLANG_TREE, a plain build runs it too, built in a clang
# tree of its own when the test runs, so that the build does not wait.
function(qv8_fuzzer name)
  cmake_parse_arguments(A "" "SMOKE_RUNS;MAX_LEN" "TARGET;SMOKE;LIBS;SEEDS" ${ARGN})
  list(TRANSFORM A_SEEDS REPLACE "^([^/])" "${CMAKE_CURRENT_SOURCE_DIR}/\\1")
  add_executable(${name}_fuzz_smoke ${A_TARGET} ${A_SMOKE})
  target_include_directories(${name}_fuzz_smoke PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${name}_fuzz_smoke PRIVATE ${A_LIBS})
  if(NOT A_SMOKE_RUNS)
    set(A_SMOKE_RUNS 20000)
  endif()
  add_test(NAME ${name}_fuzz_smoke COMMAND ${name}_fuzz_smoke ${A_SMOKE_RUNS} ${A_SEEDS})
  set_tests_properties(${name}_fuzz_smoke PROPERTIES TIMEOUT 120)
  qv8_leak_check(${name}_fuzz_smoke ${name})
  if(QV8_FUZZ)
    add_executable(${name}_fuzzer ${A_TARGET})
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzzer PRIVATE ${A_LIBS})
    return()
  endif()
  if(NOT A_MAX_LEN)
    set(A_MAX_LEN 4096)
  endif()
  if(QV8_FUZZ_IN_TREE)
    add_executable(${name}_fuzzer ${A_TARGET})
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzzer PRIVATE ${A_LIBS})
    set(seed_option "")
    if(A_SEEDS)
      string(REPLACE ";" "," seeds "${A_SEEDS}")
      set(seed_option "-seed_inputs=${seeds}")
    endif()
    add_test(NAME ${name}_fuzzer
             COMMAND ${name}_fuzzer -seed=1 -max_total_time=5 -timeout=10 -max_len=${A_MAX_LEN}
                     -rss_limit_mb=2048 -print_final_stats=1 ${seed_option})
    set_tests_properties(${name}_fuzzer PROPERTIES TIMEOUT 120)
    qv8_leak_check(${name}_fuzzer ${name})
    return()
  endif()
  if(QV8_SANITIZE OR NOT QV8_FUZZ_CLANG_TREE)
    return()
  endif()
  if(NOT DEFINED QV8_FUZZ_CLANGXX)
    # The library needs C++20 with std::source_location, which clang 14 lacks.
    find_program(QV8_CLANGXX NAMES clang++-18 clang++-17 clang++-16 clang++-15 clang++)
    set(probe ${CMAKE_BINARY_DIR}/fuzz_probe.cpp)
    file(WRITE ${probe} "#include <cstddef>\n#include <cstdint>\n#include <source_location>\n"
                        "static const char *f = std::source_location::current().file_name();\n"
                        "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return f[0] ? 0 : 1; }\n")
    set(clangxx ${QV8_CLANGXX})
    set(rc 1)
    if(clangxx)
      execute_process(COMMAND ${clangxx} -std=c++20 -fsanitize=fuzzer,address,undefined ${probe}
                              -o ${CMAKE_BINARY_DIR}/fuzz_probe
                      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT rc EQUAL 0)
      set(clangxx "")
    endif()
    set(QV8_FUZZ_CLANGXX "${clangxx}" CACHE INTERNAL "clang++ with libFuzzer, empty when there is none")
  endif()
  if(NOT QV8_FUZZ_CLANGXX)
    return()
  endif()
  file(RELATIVE_PATH dir ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  string(REPLACE ";" "," seeds "${A_SEEDS}")
  add_test(NAME ${name}_fuzzer
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBINARY=${CMAKE_BINARY_DIR}/fuzz-clang
                   -DCLANGXX=${QV8_FUZZ_CLANGXX} -DTARGET=${name}_fuzzer -DTARGET_DIR=${dir}
                   -DMAX_LEN=${A_MAX_LEN} "-DSEEDS=${seeds}" -P ${QV8_CMAKE_DIR}/run_fuzzer.cmake)
  # The fuzzers share one clang tree, which one build at a time may use.
  set_tests_properties(${name}_fuzzer PROPERTIES TIMEOUT 900 RESOURCE_LOCK qv8_fuzz_clang)
endfunction()
