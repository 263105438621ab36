# Helpers that every test area may use: the diagnostic capture, the
# temporary folder and the signal mask reading, all header-only.
add_library(palvorin_test_support INTERFACE)
target_include_directories(palvorin_test_support INTERFACE ${CMAKE_CURRENT_LIST_DIR})

# The loopback HTTP collector that tests use in place of the log service.
add_library(palvorin_test_collector STATIC ${CMAKE_CURRENT_LIST_DIR}/Collector.cpp)
target_link_libraries(palvorin_test_collector
  PUBLIC palvorin_test_support GTest::gtest Threads::Threads PRIVATE http_parser::http_parser)
