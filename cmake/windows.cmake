# Windows build (mingw-w64): the plug-in DLL and the test executables, run under Wine.

# Static runtime: under Wine nothing but system DLLs is needed (libwinpthread too).
add_link_options(-static)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

add_library(tickerlet_core STATIC ${TICKERLET_CORE_SOURCES})
target_include_directories(tickerlet_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(tickerlet_core PRIVATE ${TICKERLET_WARNINGS})

add_library(tickerlet SHARED
  src/resources/tickerlet.rc
  src/resources/tickerlet.def
)
target_link_libraries(tickerlet PRIVATE tickerlet_core)
set_target_properties(tickerlet PROPERTIES PREFIX "" OUTPUT_NAME tickerlet)

# Every gtest executable runs under Wine through the emulator; the cleanup test stops
# the persistent wineserver that the emulator started once all of them have run.
function(tickerlet_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE tickerlet_core tickerlet_test_support GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${TICKERLET_WARNINGS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)
endfunction()

add_test(NAME wine_stop
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix wineserver -k)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

include(${PROJECT_SOURCE_DIR}/tests/tests.cmake)
