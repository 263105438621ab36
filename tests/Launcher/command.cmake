# The launcher's own logic: the command through the real shell, the version,
# the package name and the identity files.
add_executable(command_recorder ${CMAKE_CURRENT_LIST_DIR}/CommandRecorder.cpp)

add_executable(launcher_core_test
  ${CMAKE_CURRENT_LIST_DIR}/CommandTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherCoreTest.cpp)
target_link_libraries(launcher_core_test PRIVATE palvorin_launcher_core palvorin_test_support GTest::gtest_main)
target_compile_definitions(launcher_core_test PRIVATE COMMAND_RECORDER="$<TARGET_FILE:command_recorder>")
add_dependencies(launcher_core_test command_recorder)
gtest_discover_tests(launcher_core_test DISCOVERY_TIMEOUT 60 TEST_PREFIX "launcher_core.")
