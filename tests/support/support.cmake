# The loopback HTTP collector that tests use in place of the log service.
add_library(palvorin_test_collector STATIC ${CMAKE_CURRENT_LIST_DIR}/Collector.cpp)
target_include_directories(palvorin_test_collector PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(palvorin_test_collector PUBLIC GTest::gtest Threads::Threads PRIVATE http_parser::http_parser)
