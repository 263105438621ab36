# The log service's JSON line: escaping, timestamp and the whole line.
add_executable(remotelog_json_test
  ${CMAKE_CURRENT_LIST_DIR}/JsonEscapeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonEventTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonTimestampTest.cpp)
target_link_libraries(remotelog_json_test PRIVATE palvorin_remotelog nlohmann_json::nlohmann_json GTest::gtest_main)
gtest_discover_tests(remotelog_json_test DISCOVERY_TIMEOUT 60)
