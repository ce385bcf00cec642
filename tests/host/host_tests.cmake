# The Today screen host's tests: item DLLs, in-process suites, command-line and pixel tests.
# The command-line script runs in a prefix of its own; the one snapshot test under Xvfb.

# The test item, once with its name and an options entry, once with neither.
foreach(item host_test_item host_test_plain)
  if(item STREQUAL host_test_item)
    add_library(${item} SHARED tests/host/test_item.cpp tests/host/test_item.def tests/host/test_item.rc)
  else()
    add_library(${item} SHARED tests/host/test_item.cpp tests/host/test_item_plain.def)
  endif()
  target_include_directories(${item} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${item} PRIVATE ${TICKERLET_WARNINGS})
  set_target_properties(${item} PROPERTIES PREFIX "")
endforeach()
add_library(host_test_noentry SHARED tests/host/no_entry.cpp tests/host/no_entry.def)
set_target_properties(host_test_noentry PROPERTIES PREFIX "")

# Stands where the request channel expects the screen: a squatter on its pipe, or a
# screen that never answers.
add_executable(screen_peer tests/host/screen_peer.cpp)
target_link_libraries(screen_peer PRIVATE todayhost_screen)
target_link_options(screen_peer PRIVATE -municode)
target_compile_options(screen_peer PRIVATE ${TICKERLET_WARNINGS})

tickerlet_test(host_tests
  tests/host/command_line_test.cpp
  tests/host/console_output_test.cpp
  tests/host/desktop_relaunch_test.cpp
  tests/host/host_fixture.cpp
  tests/host/image_test.cpp
  tests/host/item_registry_test.cpp
  tests/host/options_host_test.cpp
  tests/host/proxy_entries_test.cpp
  tests/host/refresh_report_test.cpp
  tests/host/screen_instance_test.cpp
  tests/host/today_screen_test.cpp)
target_link_libraries(host_tests PRIVATE todayhost_screen)
add_dependencies(host_tests host_test_item host_test_plain host_test_noentry png-compare todayhost screen_peer tickerlet)

# Reads a snapshot and checks it against what the test item and the screen draw.
add_executable(host_snapshot_check tests/host/snapshot_check.cpp)
target_link_libraries(host_snapshot_check PRIVATE todayhost_screen GTest::gtest)
target_include_directories(host_snapshot_check PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_options(host_snapshot_check PRIVATE -municode)
target_compile_options(host_snapshot_check PRIVATE ${TICKERLET_WARNINGS})

# Process-level: todayhost.exe and png-compare.exe as a script runs them, in a
# scratch prefix of their own (their registry is the prefix's).
add_test(NAME host_command_line
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/command_line_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(host_command_line PROPERTIES TIMEOUT 180)

# The screen's pixels: under Xvfb with Wine's X11 driver, in a prefix of its own.
add_test(NAME host_snapshot
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/snapshot_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(host_snapshot PROPERTIES TIMEOUT 240 LABELS xvfb)

# scripts/run --live on loopback, in a fresh product prefix that the test removes.
add_test(NAME run_live
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/run_live_test.sh ${TICKERLET_QUOTE_SERVER})
set_tests_properties(run_live PROPERTIES TIMEOUT 300 LABELS xvfb FIXTURES_REQUIRED native)

# The mend loop end to end: tickerlet-recipe and quote-server of the native build, the
# plug-in in todayhost.exe, in a fresh prefix that the test removes.
add_test(NAME mend_loop
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/mend_loop_test.sh ${CMAKE_BINARY_DIR} ${TICKERLET_NATIVE_BUILD})
set_tests_properties(mend_loop PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED native)

# What todayhost --tap says of the real item's refresh, case by case, against
# quote-server's pages and fault modes and proxies that cannot be reached.
add_test(NAME tap_report
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/tap_report_test.sh ${CMAKE_BINARY_DIR} ${TICKERLET_NATIVE_BUILD})
set_tests_properties(tap_report PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED native)
# A slot's download given up after its 60 s: slow.
add_test(NAME tap_bound
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/tap_report_test.sh ${CMAKE_BINARY_DIR} ${TICKERLET_NATIVE_BUILD} bound)
set_tests_properties(tap_bound PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED native LABELS slow)

# Each form of a value line as Wine's reg import stores it, the plug-in's row in use
# from it (override_probe.exe) beside tickerlet-recipe's, in a fresh prefix.
add_executable(override_probe tests/host/override_probe.cpp)
target_link_libraries(override_probe PRIVATE tickerlet_plugin)
target_link_options(override_probe PRIVATE -municode)
target_compile_options(override_probe PRIVATE ${TICKERLET_WARNINGS})
add_test(NAME reg_import_forms
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/reg_import_forms_test.sh ${CMAKE_BINARY_DIR} ${TICKERLET_NATIVE_BUILD})
set_tests_properties(reg_import_forms PROPERTIES TIMEOUT 240 FIXTURES_REQUIRED native)

# The same loop for every row on quote-server's pages of today's shapes: find's text
# recipes, reg import, taps of the real item.
add_test(NAME modern_mend
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/modern_mend_test.sh ${CMAKE_BINARY_DIR} ${TICKERLET_NATIVE_BUILD})
set_tests_properties(modern_mend PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED native)

# A person at the options dialog of another process: presses Uninstall, answers OK.
add_executable(press_uninstall tests/host/press_uninstall.cpp)
target_link_options(press_uninstall PRIVATE -municode)
target_compile_options(press_uninstall PRIVATE ${TICKERLET_WARNINGS})

# The release zip end to end: scripts/package from this tree, then the zip's own programs
# and sample configuration in a fresh prefix that the test removes, a tap under Xvfb
# against quote-server as the proxy.
add_test(NAME release_zip
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/release_test.sh ${CMAKE_BINARY_DIR} ${TICKERLET_QUOTE_SERVER})
set_tests_properties(release_zip PROPERTIES TIMEOUT 300 LABELS xvfb FIXTURES_REQUIRED native)

# A prefix whose wineserver keeps a desktop of another display driver: under Xvfb, in a
# prefix of its own.
add_test(NAME host_stale_desktop
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/stale_desktop_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(host_stale_desktop PROPERTIES TIMEOUT 180 LABELS xvfb)

# The real item in a screen whose process cannot have WinINet (disabled, or a wininet.dll
# without its functions): taps keep every slot's texts, in a fresh prefix.
add_test(NAME host_no_wininet
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/host/no_wininet_test.sh ${CMAKE_BINARY_DIR} ${TICKERLET_NATIVE_BUILD})
set_tests_properties(host_no_wininet PROPERTIES TIMEOUT 240 FIXTURES_REQUIRED native)
