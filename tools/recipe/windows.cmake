# tickerlet-recipe.exe: the recipe tool for Windows, statically linked like the other
# programs, downloading through the plug-in's own WinINet request over the connection
# the plug-in's own discovery finds (both from the plug-in's library); and its test
# under Wine beside the native tool.
set(RECIPE_WINDOWS_SOURCES ${RECIPE_SOURCES})
list(TRANSFORM RECIPE_WINDOWS_SOURCES REPLACE "^fetch\\.cpp$" "fetch_wininet.cpp")
add_executable(tickerlet-recipe ${RECIPE_WINDOWS_SOURCES} main_windows.cpp)
target_include_directories(tickerlet-recipe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tickerlet-recipe PRIVATE tickerlet_plugin wininet)
target_compile_options(tickerlet-recipe PRIVATE ${TICKERLET_WARNINGS}
  -include ${CMAKE_CURRENT_SOURCE_DIR}/windows_compat.h)
target_link_options(tickerlet-recipe PRIVATE -municode)
set_target_properties(tickerlet-recipe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Beside the native tool on the same pages: the fetch fixture's servers, the test CA in
# the prefix's Root store.
add_test(NAME recipe_windows
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows_test.sh ${CMAKE_BINARY_DIR}
    ${TICKERLET_NATIVE_BUILD}/tickerlet-recipe)
set_tests_properties(recipe_windows PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED fetch)
