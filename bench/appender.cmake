# The log service appender's cost per record; needs port 80, so run it as
#   scripts/sandbox build/bin/bench_appender
add_executable(bench_appender ${CMAKE_CURRENT_LIST_DIR}/AppenderBench.cpp)
target_link_libraries(bench_appender
  PRIVATE palvorin_remotelog_whole benchmark::benchmark Threads::Threads)
target_include_directories(bench_appender PRIVATE ${PROJECT_SOURCE_DIR}/tests/RemoteLog)
