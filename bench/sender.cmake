# The bulk sender against a loopback collector on port 80, beside a raw
# client; run it through scripts/sandbox:
#   scripts/sandbox build/bin/bench_sender
if(TARGET palvorin_test_collector)
  add_executable(bench_sender ${CMAKE_CURRENT_LIST_DIR}/SenderBench.cpp)
  target_link_libraries(bench_sender
    PRIVATE palvorin_remotelog palvorin_test_collector benchmark::benchmark)
  target_include_directories(bench_sender PRIVATE ${PROJECT_SOURCE_DIR}/tests/RemoteLog)
endif()
