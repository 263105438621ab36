# An appender whose flusher thread cannot start. The test replaces
# pthread_create, which the sanitizers' own interceptors also claim, so it is
# built without them.
if(NOT PALVORIN_SANITIZE)
  add_executable(appender_start_test ${CMAKE_CURRENT_LIST_DIR}/AppenderStartTest.cpp)
  target_include_directories(appender_start_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(appender_start_test
    PRIVATE palvorin_remotelog_whole palvorin_test_support GTest::gtest_main ${CMAKE_DL_LIBS})
  gtest_discover_tests(appender_start_test)
endif()
