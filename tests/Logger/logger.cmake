# The facade and core against the real log4cplus. The log service appender is
# not linked here, so the configuration's second appender is reported as
# unknown and the file appender works alone.
add_executable(logger_tests
  ${CMAKE_CURRENT_LIST_DIR}/LoggerConfigurationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoggerTest.cpp
)
target_link_libraries(logger_tests PRIVATE palvorin_logger palvorin_test_support GTest::gtest_main)
gtest_discover_tests(logger_tests)
# The build's own settings, whatever they are, for the tests of how the
# environment overrides them.
target_compile_definitions(logger_tests PRIVATE
  BUILD_LOG_SERVER="${PALVORIN_LOG_SERVER}" BUILD_LOG_TOKEN="${PALVORIN_LOG_TOKEN}")
