# GoogleTest built from its sources for the target; it names its libraries as its package does
# (GTest::gtest_main, GTest::gmock, ...).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VELMORA_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                 SYSTEM)
