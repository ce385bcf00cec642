# Test executables, built the same way for Windows (run under Wine) and natively.

add_library(tickerlet_test_support STATIC tests/support/state_fixture.cpp)
target_link_libraries(tickerlet_test_support PUBLIC tickerlet_core GTest::gtest)
target_include_directories(tickerlet_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
if(NOT WIN32)
  target_compile_options(tickerlet_test_support PRIVATE ${TICKERLET_SANITIZE})
endif()

tickerlet_test(model_tests tests/model/catalogue_test.cpp)
tickerlet_test(retrieval_tests tests/retrieval/scanner_test.cpp)

if(NOT WIN32)
  # Counts heap allocations through the sanitizer's malloc hooks.
  tickerlet_test(allocation_tests tests/retrieval/scanner_allocation_test.cpp)
endif()
