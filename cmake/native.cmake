# Native build of the core: tests under AddressSanitizer and UBSan, the fuzz target
# (clang's libFuzzer) and the benchmarks (Google Benchmark, no sanitizers).

set(TICKERLET_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# tickerlet_twice(PLAIN CHECKED SOURCES... [INCLUDE dirs] [PLAIN_LINK libs]
#                 [CHECKED_LINK libs] [PLAIN_OPTIONS options]): one library built twice,
# plain for the programs and benchmarks, and instrumented (AddressSanitizer, UBSan) for
# the tests; both with the project's warnings.
function(tickerlet_twice plain checked)
  cmake_parse_arguments(T "" "" "SOURCES;INCLUDE;PLAIN_LINK;CHECKED_LINK;PLAIN_OPTIONS" ${ARGN})
  foreach(variant plain checked)
    set(lib ${${variant}})
    add_library(${lib} STATIC ${T_SOURCES})
    target_include_directories(${lib} PUBLIC ${T_INCLUDE})
    target_compile_options(${lib} PRIVATE ${TICKERLET_WARNINGS})
  endforeach()
  target_link_libraries(${plain} PUBLIC ${T_PLAIN_LINK})
  target_compile_options(${plain} PRIVATE ${T_PLAIN_OPTIONS})
  target_link_libraries(${checked} PUBLIC ${T_CHECKED_LINK})
  target_compile_options(${checked} PRIVATE ${TICKERLET_SANITIZE})
  target_link_options(${checked} INTERFACE ${TICKERLET_SANITIZE})
endfunction()

# The core: instrumented for tests and fuzzing, plain (and fast) for the benchmarks.
tickerlet_twice(tickerlet_core_plain tickerlet_core SOURCES ${TICKERLET_CORE_SOURCES}
  INCLUDE ${PROJECT_SOURCE_DIR}/src PLAIN_OPTIONS -O3)

function(tickerlet_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE tickerlet_core tickerlet_test_support GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${TICKERLET_WARNINGS} ${TICKERLET_SANITIZE})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
endfunction()

include(${PROJECT_SOURCE_DIR}/tests/tests.cmake)

# The plug-in keeps to its static block: no heap use anywhere in its sources.
add_test(NAME plugin_uses_no_heap COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check-no-heap ${PROJECT_SOURCE_DIR}/src)

find_package(benchmark REQUIRED)
add_executable(tickerlet_bench bench/scanner_bench.cpp)
target_link_libraries(tickerlet_bench PRIVATE tickerlet_core_plain quote_server_lib benchmark::benchmark)
target_include_directories(tickerlet_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(tickerlet_bench PRIVATE -O3)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The core is compiled into the fuzz target itself, so that libFuzzer sees its coverage.
  add_executable(scanner_fuzz fuzz/scanner_fuzz.cpp ${TICKERLET_CORE_SOURCES})
  target_include_directories(scanner_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(scanner_fuzz PRIVATE ${TICKERLET_SANITIZE} -fsanitize=fuzzer)
  target_link_options(scanner_fuzz PRIVATE ${TICKERLET_SANITIZE} -fsanitize=fuzzer)
  # The checked-in seeds once through the target, so that its checks keep passing on the
  # pages they were written for (scripts/fuzz is the real run).
  file(GLOB fuzz_seeds CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/corpus/*)
  add_test(NAME scanner_fuzz_seeds COMMAND scanner_fuzz ${fuzz_seeds})

  # Stored source overrides of every shape through LoadSourceRow, built the same way.
  add_executable(override_fuzz fuzz/override_fuzz.cpp ${TICKERLET_CORE_SOURCES})
  target_include_directories(override_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(override_fuzz PRIVATE ${TICKERLET_SANITIZE} -fsanitize=fuzzer)
  target_link_options(override_fuzz PRIVATE ${TICKERLET_SANITIZE} -fsanitize=fuzzer)
  file(GLOB override_seeds CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/override-corpus/*)
  add_test(NAME override_fuzz_seeds COMMAND override_fuzz ${override_seeds})
endif()

add_subdirectory(server)  # quote-server: the stand-in quote sites, and its tests
add_subdirectory(tools/recipe)  # tickerlet-recipe, the catalogue's recipe tool
