# Shared build helpers for every module group.

# The installation tree that the programs find themselves in.
set(QV8_VERSION_DIR ${CMAKE_BINARY_DIR}/qv8/v2.50 CACHE INTERNAL "installation version directory")
foreach(sub bin docs zep/bin zep/dat/ini zep/dat/cfgdata zep-as/bin)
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
endfunction()

# What every program supplies to the library (cleanup, tool name), for tests.
add_library(qv8_test_support OBJECT ${CMAKE_SOURCE_DIR}/tests/support/program_support.cpp)
target_include_directories(qv8_test_support PRIVATE ${CMAKE_SOURCE_DIR}/common)

# qv8_tests(NAME DIR [LIBS ...]): one GoogleTest program of every .cpp in DIR.
function(qv8_tests name dir)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE qv8_test_support ${A_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QV8_VERSION_DIR="${QV8_VERSION_DIR}"
                                             QV8_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
