# The log service appender against a loopback collector on port 80, so each
# case runs in a sandbox of its own.
add_executable(loggly_appender_test ${CMAKE_CURRENT_LIST_DIR}/LogglyAppenderTest.cpp)
target_include_directories(loggly_appender_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# Whole archive: the factory registration is referenced by nothing.
target_link_libraries(loggly_appender_test
  PRIVATE palvorin_remotelog_whole palvorin_test_collector GTest::gtest_main)
# The function adds the label "sandbox" itself.
palvorin_sandboxed_gtest(loggly_appender_test LABELS threads)
