# Windows build (mingw-w64): the plug-in DLL and the test executables, run under Wine.

# Static runtime: under Wine nothing but system DLLs is needed (libwinpthread too).
add_link_options(-static)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The plug-in loads into the shell's own process, so its code is built for size: -Oz,
# which gcc 12 has (about 400 bytes less than -Os; what the plug-in computes is small
# beside its downloads), and a section per function so that the DLL's link drops what
# nothing calls. Not -fdata-sections: with it this gcc puts zero-initialised objects into
# .data$ sections, and the state block's zeros would be carried in the file instead of in
# .bss. The DLL is linked with link-time optimisation (about 2 KiB less: the walk's and
# the settings' small functions fold into their one caller); the objects are fat, so the
# test executables link the same sources' ordinary code without it.
set(TICKERLET_PLUGIN_CODE $<$<NOT:$<CONFIG:Debug>>:-Oz> -ffunction-sections -flto -ffat-lto-objects)

add_library(tickerlet_core STATIC ${TICKERLET_CORE_SOURCES})
target_include_directories(tickerlet_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(tickerlet_core PRIVATE ${TICKERLET_WARNINGS} ${TICKERLET_PLUGIN_CODE})

# The Win32 side of the plug-in: registry, WinINet, windows and dialogs.
set(TICKERLET_PLUGIN_SOURCES
  src/retrieval/connection.cpp
  src/retrieval/http_request.cpp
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
target_compile_options(tickerlet_plugin PRIVATE ${TICKERLET_WARNINGS} ${TICKERLET_PLUGIN_CODE})

add_library(tickerlet SHARED
  src/resources/tickerlet.rc
  src/resources/tickerlet.def
  src/today/dll_main.cpp
)
# WinINet and comctl32 through delay-load tables: they load at the first download and
# when the options first open, not when the host loads the item (each load is a few
# milliseconds of the host's start under Wine). The tables come before -lwininet and
# -lcomctl32 on the link line, so that they take every call they list.
foreach(lib wininet comctl32)
  set(${lib}_delay ${CMAKE_BINARY_DIR}/lib${lib}_delay.a)
  add_custom_command(OUTPUT ${${lib}_delay}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${PROJECT_SOURCE_DIR}/cmake/${lib}-delay.def
      --dllname ${lib}.dll --output-delaylib ${${lib}_delay}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/${lib}-delay.def)
  add_custom_target(${lib}_delay DEPENDS ${${lib}_delay})
  add_dependencies(tickerlet ${lib}_delay)
endforeach()
target_link_libraries(tickerlet PRIVATE tickerlet_plugin ${wininet_delay} ${comctl32_delay})
set_target_properties(tickerlet PROPERTIES PREFIX "" OUTPUT_NAME tickerlet)
target_compile_options(tickerlet PRIVATE ${TICKERLET_PLUGIN_CODE})
# The DLL in the build tree is the one shipped: stripped, unused sections dropped.
# The tests link the same code into executables that keep their symbols.
target_link_options(tickerlet PRIVATE -flto $<$<NOT:$<CONFIG:Debug>>:-Oz> -Wl,--gc-sections $<$<NOT:$<CONFIG:Debug>>:-s>)
# At most 56 KiB stripped, and no zero-filled buffers in .data.
add_test(NAME dll_footprint COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check-footprint
  $<TARGET_FILE:tickerlet> ${CMAKE_STRIP} ${CMAKE_OBJDUMP} ${CMAKE_BINARY_DIR}/footprint)

# Every gtest executable runs under Wine through the emulator; the cleanup test stops
# the persistent wineserver that the emulator started once all of them have run.
# tickerlet_test(name sources... [FIXTURE name]): the cases need that fixture, "wine" by
# default; a fixture of its own must have wine_stop among its cleanups.
# [SLOW pattern]: the cases matching that gtest filter are left out of the discovered
# tests and run as one ctest of their own, labelled slow, which a quick run leaves out
# (ctest -LE slow).
function(tickerlet_test name)
  cmake_parse_arguments(ARG "" "FIXTURE;SLOW" "" ${ARGN})
  if(NOT ARG_FIXTURE)
    set(ARG_FIXTURE wine)
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE tickerlet_plugin tickerlet_test_support GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${TICKERLET_WARNINGS})
  set(filter "")
  if(ARG_SLOW)
    set(filter TEST_FILTER "-${ARG_SLOW}")
    add_test(NAME ${name}_slow COMMAND ${name} --gtest_filter=${ARG_SLOW})
    set_tests_properties(${name}_slow PROPERTIES FIXTURES_REQUIRED ${ARG_FIXTURE} TIMEOUT 120 LABELS slow)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${filter}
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
# A GUI-subsystem program, as todayhost is: the two start alike.
target_link_options(bare_window PRIVATE -mwindows)
# The host's item for the start-up figure: the real item, made through tickerlet.dll
# beside it, and an event at its first paint.
add_library(first_paint_probe SHARED bench/first_paint_probe.cpp bench/first_paint_probe.def)
target_include_directories(first_paint_probe PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(first_paint_probe PROPERTIES PREFIX "")
target_link_options(first_paint_probe PRIVATE -s)

# tickerlet-recipe.exe, the recipe tool over WinINet, for the release zip.
add_subdirectory(tools/recipe)
