# The time-limited connect and the HTTP bulk sender.
add_executable(http_request_test ${CMAKE_CURRENT_LIST_DIR}/HttpRequestTest.cpp)
target_link_libraries(http_request_test PRIVATE palvorin_remotelog GTest::gtest_main)
gtest_discover_tests(http_request_test DISCOVERY_TIMEOUT 60)

# Loopback servers on port 80 and files put over /etc: one sandbox per case.
add_executable(connect_socket_test ${CMAKE_CURRENT_LIST_DIR}/ConnectSocketTest.cpp)
target_include_directories(connect_socket_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(connect_socket_test
  PRIVATE palvorin_remotelog palvorin_test_collector GTest::gtest_main)
# The name lookups run on threads of their own.
palvorin_sandboxed_gtest(connect_socket_test LABELS threads)

add_executable(sender_test ${CMAKE_CURRENT_LIST_DIR}/SenderTest.cpp)
target_include_directories(sender_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sender_test
  PRIVATE palvorin_remotelog palvorin_test_collector GTest::gtest_main)
palvorin_sandboxed_gtest(sender_test LABELS "sandbox;threads")
