# The log service's JSON line: the whole line, the escaping against memcpy,
# and the timestamp against log4cplus's own formatting.
add_executable(bench_json_event ${CMAKE_CURRENT_LIST_DIR}/JsonEventBench.cpp)
target_link_libraries(bench_json_event PRIVATE palvorin_remotelog benchmark::benchmark benchmark::benchmark_main)
