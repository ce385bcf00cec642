# Test executables, built the same way for Windows (run under Wine) and natively.

add_library(tickerlet_test_support STATIC tests/support/state_fixture.cpp
  $<$<BOOL:${WIN32}>:tests/support/registry_scope.cpp>)
target_link_libraries(tickerlet_test_support PUBLIC tickerlet_core GTest::gtest)
target_include_directories(tickerlet_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
if(NOT WIN32)
  target_compile_options(tickerlet_test_support PRIVATE ${TICKERLET_SANITIZE})
endif()

tickerlet_test(model_tests tests/model/catalogue_test.cpp tests/model/source_override_test.cpp tests/model/decimal_test.cpp
  tests/model/number_rule_test.cpp)
tickerlet_test(retrieval_tests tests/retrieval/scanner_test.cpp tests/retrieval/text_scan_test.cpp
  tests/retrieval/address_test.cpp)
tickerlet_test(layout_tests tests/today/layout_test.cpp)
tickerlet_test(tick_rule_tests tests/today/tick_rule_test.cpp)

if(WIN32)
  # The item window with this executable's own copy of the plug-in and its resources.
  tickerlet_test(item_tests tests/today/item_test.cpp tests/today/paint_test.cpp
    tests/support/test_host.cpp tests/support/sample_settings.cpp src/today/dll_main.cpp
    src/resources/tickerlet.rc)
  target_compile_definitions(item_tests PRIVATE TICKERLET_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(item_tests tickerlet)  # one case loads tickerlet.dll
  # The item font once more, in a prefix whose screen has 120 dots per inch.
  add_test(NAME item_font_120dpi COMMAND item_tests --gtest_filter=PaintTest.ItemFontFollows*)
  set_tests_properties(item_font_120dpi PROPERTIES
    ENVIRONMENT "TICKERLET_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-120dpi;TICKERLET_WINE_DPI=120;TICKERLET_EXPECT_DPI=120"
    FIXTURES_REQUIRED wine_120dpi)
  # That prefix is made for the test and removed after it; the tests keep one prefix.
  add_test(NAME wine_stop_120dpi COMMAND bash -c
    ". '${PROJECT_SOURCE_DIR}/scripts/lib.sh' && WINEPREFIX='${CMAKE_BINARY_DIR}/wineprefix-120dpi' remove_prefix")
  set_tests_properties(wine_stop_120dpi PROPERTIES FIXTURES_CLEANUP wine_120dpi)
  # Tests that fetch: quote-server from the native build (frozen minute; row 17's change
  # cells empty; a TLS listener for localhost whose redirects name localhost), two TLS
  # servers whose certificates the platform must refuse, and tinyproxy in front of them
  # (plain requests go to quote-server, CONNECT tunnels to localhost's TLS listeners).
  # They keep port, pid and log beside the test executables, where the tests find them.
  set(TICKERLET_NATIVE_BUILD "${PROJECT_SOURCE_DIR}/build/native" CACHE PATH "the native build tree")
  set(TICKERLET_QUOTE_SERVER "${TICKERLET_NATIVE_BUILD}/server/quote-server"
      CACHE FILEPATH "quote-server of the native build")
  # quote-server and tickerlet-recipe built first (the native preset configured when it
  # is the default tree and has not been), so that the Windows tests run on their own.
  if(TICKERLET_NATIVE_BUILD STREQUAL "${PROJECT_SOURCE_DIR}/build/native")
    add_test(NAME native_programs WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} COMMAND bash -c
      ". scripts/lib.sh && configure --if-missing native && cmake --build --preset native --target quote-server tickerlet-recipe")
  else()
    add_test(NAME native_programs COMMAND ${CMAKE_COMMAND} --build ${TICKERLET_NATIVE_BUILD} --target quote-server tickerlet-recipe)
  endif()
  set_tests_properties(native_programs PROPERTIES FIXTURES_SETUP native TIMEOUT 900)
  set(certs ${CMAKE_BINARY_DIR}/certs)
  add_test(NAME tls_certs COMMAND ${PROJECT_SOURCE_DIR}/tests/support/make-test-certs ${certs})
  set_tests_properties(tls_certs PROPERTIES FIXTURES_SETUP certs)
  add_test(NAME quotes_start COMMAND ${PROJECT_SOURCE_DIR}/server/run-in-background
    --server ${TICKERLET_QUOTE_SERVER} ${CMAKE_BINARY_DIR}/quotes --minute 29000000 --empty-change 17
    --tls-cert ${certs}/localhost.pem --tls-key ${certs}/localhost.key --redirect-host localhost)
  add_test(NAME quotes_stop COMMAND ${PROJECT_SOURCE_DIR}/server/stop-background ${CMAKE_BINARY_DIR}/quotes)
  # The fetch tests need one fixture, "fetch": the services, the test CA in the prefix's
  # Root store, and Wine's.
  set_tests_properties(quotes_start PROPERTIES FIXTURES_SETUP "quotes;fetch" FIXTURES_REQUIRED "certs;native")
  set_tests_properties(quotes_stop PROPERTIES FIXTURES_CLEANUP "quotes;fetch")
  foreach(refused untrusted wrong-host)
    add_test(NAME quotes_${refused}_start COMMAND ${PROJECT_SOURCE_DIR}/server/run-in-background
      --server ${TICKERLET_QUOTE_SERVER} ${CMAKE_BINARY_DIR}/quotes-${refused} --minute 29000000 --quiet
      --tls-cert ${certs}/${refused}.pem --tls-key ${certs}/${refused}.key)
    add_test(NAME quotes_${refused}_stop
      COMMAND ${PROJECT_SOURCE_DIR}/server/stop-background ${CMAKE_BINARY_DIR}/quotes-${refused})
    set_tests_properties(quotes_${refused}_start PROPERTIES FIXTURES_SETUP "quotes_tls;fetch" FIXTURES_REQUIRED "certs;native")
    set_tests_properties(quotes_${refused}_stop PROPERTIES FIXTURES_CLEANUP "quotes_tls;fetch")
  endforeach()
  add_test(NAME tinyproxy_start COMMAND ${PROJECT_SOURCE_DIR}/tests/support/tinyproxy-fixture
    start ${CMAKE_BINARY_DIR}/tinyproxy ${CMAKE_BINARY_DIR}/quotes/port
    ${CMAKE_BINARY_DIR}/quotes/tls-port ${CMAKE_BINARY_DIR}/quotes-untrusted/tls-port
    ${CMAKE_BINARY_DIR}/quotes-wrong-host/tls-port)
  add_test(NAME tinyproxy_stop COMMAND ${PROJECT_SOURCE_DIR}/tests/support/tinyproxy-fixture
    stop ${CMAKE_BINARY_DIR}/tinyproxy)
  set_tests_properties(tinyproxy_start PROPERTIES FIXTURES_SETUP fetch FIXTURES_REQUIRED "quotes;quotes_tls")
  set_tests_properties(tinyproxy_stop PROPERTIES FIXTURES_CLEANUP fetch)
  # The test CA into the prefix's local machine Root store, as a device owner installs it.
  add_executable(install_root_cert tests/support/install_root_cert.cpp)
  target_link_libraries(install_root_cert PRIVATE crypt32)
  target_link_options(install_root_cert PRIVATE -municode)
  add_test(NAME tls_root_cert COMMAND install_root_cert ${certs}/ca.pem)
  set_tests_properties(tls_root_cert PROPERTIES FIXTURES_SETUP fetch FIXTURES_REQUIRED certs)
  tickerlet_test(fetch_tests tests/retrieval/refresh_test.cpp tests/retrieval/https_test.cpp
    tests/today/triggers_test.cpp
    tests/support/quote_server.cpp tests/support/test_host.cpp src/today/dll_main.cpp
    src/resources/tickerlet.rc
    FIXTURE fetch SLOW RefreshTest.AServerThatNeverAnswersIsGivenUpAfterTheReceiveTimeout)
  target_link_libraries(fetch_tests PRIVATE crypt32)
  tickerlet_test(connection_tests tests/retrieval/connection_test.cpp)
  tickerlet_test(settings_tests tests/settings/registry_test.cpp)
  # The options dialog, run modally and driven from a second thread, with this
  # executable's own copy of the plug-in and its resources; one case loads tickerlet.dll.
  tickerlet_test(options_tests tests/options/frame_test.cpp tests/options/pages_test.cpp
    tests/options/templates_test.cpp tests/options/options_driver.cpp
    tests/support/test_host.cpp src/today/dll_main.cpp src/resources/tickerlet.rc)
  target_include_directories(options_tests PRIVATE ${PROJECT_SOURCE_DIR}/host)
  add_dependencies(options_tests tickerlet)
  include(${PROJECT_SOURCE_DIR}/tests/host/host_tests.cmake)
endif()

if(NOT WIN32)
  # scripts/test's usage and the clean-up of a run cut short, with this build's quote-server.
  add_test(NAME scripts_services
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/services_test.sh $<TARGET_FILE:quote-server>)
  # Counts heap allocations through the sanitizer's malloc hooks.
  tickerlet_test(allocation_tests tests/retrieval/scanner_allocation_test.cpp)
  tickerlet_test(layout_allocation_tests tests/today/layout_allocation_test.cpp)
endif()
