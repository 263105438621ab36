# One record through the logging facade into the built-in configuration,
# against its file appender alone; needs port 80, so run it as
#   scripts/sandbox build/bin/bench_facade
add_executable(bench_facade ${CMAKE_CURRENT_LIST_DIR}/FacadeBench.cpp)
target_link_libraries(bench_facade
  PRIVATE palvorin_logger palvorin_remotelog_whole benchmark::benchmark)
target_include_directories(bench_facade PRIVATE ${PROJECT_SOURCE_DIR}/tests/RemoteLog)
