# Windows build (mingw-w64): the plug-in DLL and the test executables, run under Wine.

# Static runtime: under Wine nothing but system DLLs is needed (libwinpthread too).
add_link_options(-static)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

add_library(tickerlet_core STATIC ${TICKERLET_CORE_SOURCES})
target_include_directories(tickerlet_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(tickerlet_core PRIVATE ${TICKERLET_WARNINGS})

# The Win32 side of the plug-in: registry, WinINet, windows and dialogs.
set(TICKERLET_PLUGIN_SOURCES
  src/retrieval/connection.cpp
  src/retrieval/refresh.cpp
  src/settings/registry.cpp
  src/today/item.cpp
  src/today/paint.cpp
  src/today/triggers.cpp
  src/options/frame.cpp
  src/options/fullscreen.cpp
  src/options/general_page.cpp
  src/options/item_page.cpp
  src/options/time_page.cpp
)
add_library(tickerlet_plugin STATIC ${TICKERLET_PLUGIN_SOURCES})
target_link_libraries(tickerlet_plugin PUBLIC tickerlet_core wininet gdi32 user32 comctl32)
target_compile_options(tickerlet_plugin PRIVATE ${TICKERLET_WARNINGS})

add_library(tickerlet SHARED
  src/resources/tickerlet.rc
  src/resources/tickerlet.def
  src/today/dll_main.cpp
)
target_link_libraries(tickerlet PRIVATE tickerlet_plugin)
set_target_properties(tickerlet PROPERTIES PREFIX "" OUTPUT_NAME tickerlet)

# Every gtest executable runs under Wine through the emulator; the cleanup test stops
# the persistent wineserver that the emulator started once all of them have run.
# tickerlet_test(name sources... [FIXTURE name]): the cases need that fixture, "wine" by
# default; a fixture of its own must have wine_stop among its cleanups.
function(tickerlet_test name)
  cmake_parse_arguments(ARG "" "FIXTURE" "" ${ARGN})
  if(NOT ARG_FIXTURE)
    set(ARG_FIXTURE wine)
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE tickerlet_plugin tickerlet_test_support GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${TICKERLET_WARNINGS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED ${ARG_FIXTURE} TIMEOUT 120)
endfunction()

add_test(NAME wine_stop
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix wineserver -k)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP "wine;fetch")

# todayhost.exe, the Today screen that loads the plug-in, and png-compare.
add_subdirectory(host)

include(${PROJECT_SOURCE_DIR}/tests/tests.cmake)

# Benchmark: RefreshItem beside bare WinINet GETs (scripts/bench-refresh runs it).
add_executable(refresh_bench bench/refresh_bench.cpp)
target_link_libraries(refresh_bench PRIVATE tickerlet_plugin)

# Benchmarks of the Today item: painting, host start-up and working set (scripts/bench-today).
add_executable(today_bench bench/today_bench.cpp)
target_link_libraries(today_bench PRIVATE tickerlet_plugin psapi)
target_link_options(today_bench PRIVATE -municode)
add_executable(bare_window bench/bare_window.cpp)
