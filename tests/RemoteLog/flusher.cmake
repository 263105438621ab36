# The log service appender's flusher thread, against the real log4cplus
# threads; no network, so it runs outside the sandbox.
add_executable(flusher_thread_test ${CMAKE_CURRENT_LIST_DIR}/FlusherThreadTest.cpp)
target_include_directories(flusher_thread_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(flusher_thread_test PRIVATE palvorin_remotelog palvorin_test_support GTest::gtest_main)
gtest_discover_tests(flusher_thread_test PROPERTIES LABELS threads)
