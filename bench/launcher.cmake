# The launcher's own cost, a whole run of bin/launcher less its five-second
# sleep, and its peak memory. It needs port 80 and /Library/Palvorin, so it
# runs inside scripts/sandbox (it goes there by itself):
#   build/bin/bench_launcher
if(NOT TARGET palvorin_e2e_support OR NOT TARGET palvorin_test_collector)
  return()
endif()
add_executable(bench_launcher ${CMAKE_CURRENT_LIST_DIR}/LauncherBench.cpp)
target_link_libraries(bench_launcher
  PRIVATE palvorin_e2e_support palvorin_test_collector benchmark::benchmark)
target_compile_definitions(bench_launcher PRIVATE SANDBOX_PATH="${PALVORIN_SANDBOX}")
