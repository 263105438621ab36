# The bulk sender against a loopback collector on port 80, beside a raw
# client; run it through scripts/sandbox.
if(TARGET palvorin_test_collector)
  add_executable(sender_bench ${CMAKE_CURRENT_LIST_DIR}/SenderBench.cpp)
  target_link_libraries(sender_bench
    PRIVATE palvorin_remotelog palvorin_test_collector benchmark::benchmark)
  target_include_directories(sender_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/RemoteLog)
endif()
