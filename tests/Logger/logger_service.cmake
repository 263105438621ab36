# The facade with the log service appender against the loopback collector on
# port 80, so each case runs in a sandbox of its own.
add_executable(logger_service_tests ${CMAKE_CURRENT_LIST_DIR}/LoggerServiceTest.cpp)
# Whole archive: the appender's factory registration is referenced by nothing.
target_link_libraries(logger_service_tests PRIVATE
  palvorin_logger palvorin_remotelog_whole palvorin_test_collector
  nlohmann_json::nlohmann_json GTest::gtest_main)
palvorin_sandboxed_gtest(logger_service_tests LABELS threads)
