# The platform stand-in layer: paths, files, bundle, JSON, task, system log.
add_executable(task_orphan_helper ${CMAKE_CURRENT_LIST_DIR}/TaskOrphanHelper.cpp)
target_link_libraries(task_orphan_helper PRIVATE palvorin_platform)

add_executable(platform_test
  ${CMAKE_CURRENT_LIST_DIR}/BundleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileReadingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeAndLogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatformUUIDTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlistNestingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SignalsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskTest.cpp)
target_link_libraries(platform_test PRIVATE palvorin_platform palvorin_test_support PkgConfig::PLIST GTest::gtest_main)
target_compile_definitions(platform_test PRIVATE TASK_ORPHAN_HELPER="$<TARGET_FILE:task_orphan_helper>")
add_dependencies(platform_test task_orphan_helper)
# The copy race and the task's watcher thread meet other threads.
gtest_discover_tests(platform_test DISCOVERY_TIMEOUT 60 TEST_PREFIX "platform." PROPERTIES LABELS threads)
