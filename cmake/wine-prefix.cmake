# The Windows of the build tree's own that Wine runs the programs and tests in, made once.
set(WINE_PREFIX_MADE ${CMAKE_BINARY_DIR}/wine-prefix.made)
add_custom_command(
  OUTPUT ${WINE_PREFIX_MADE}
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/make-wine-prefix.sh ${VELMORA_WINE_PREFIX} ${WINE_PREFIX_MADE}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make-wine-prefix.sh
  COMMENT "Making the Wine prefix for the tests")
add_custom_target(velmora_wine_prefix ALL DEPENDS ${WINE_PREFIX_MADE})

# The first program of a test run starts Wine's services, which takes longer than the five
# seconds GoogleTest allows for listing a program's tests.
function(gtest_discover_tests target)
  _gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${ARGN})
endfunction()
