# End-to-end tests of the real bin/launcher: game bundles assembled in a
# temporary home, a recording stand-in Tollwick at its fixed path and, for
# the log service, the loopback collector on port 80. Each case runs in a
# sandbox of its own.
add_library(palvorin_e2e_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/E2eBundle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/E2eFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/E2eGame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/E2eProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/E2eRecords.cpp
)
target_include_directories(palvorin_e2e_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(palvorin_e2e_support
  PUBLIC GTest::gtest nlohmann_json::nlohmann_json
  PRIVATE PkgConfig::PLIST)
target_compile_definitions(palvorin_e2e_support PRIVATE
  LAUNCHER_PATH="$<TARGET_FILE:launcher>"
  TOLLWICK_STAND_IN="${PROJECT_SOURCE_DIR}/scripts/sample/Tollwick"
  BUILD_LOG_TOKEN="${PALVORIN_LOG_TOKEN}")
add_dependencies(palvorin_e2e_support launcher)

add_executable(launcher_e2e_tests
  ${CMAKE_CURRENT_LIST_DIR}/E2eStartupTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/E2eLogServiceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/E2eHostileSettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/E2eSignalsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/E2eHostileFilesTest.cpp
)
target_link_libraries(launcher_e2e_tests PRIVATE palvorin_e2e_support palvorin_test_collector palvorin_test_support GTest::gtest_main)
palvorin_sandboxed_gtest(launcher_e2e_tests TIMEOUT 120)

# The demo's collector: the test collector on port 80, writing what it gets.
add_executable(demo_collector ${CMAKE_CURRENT_LIST_DIR}/DemoCollector.cpp)
target_link_libraries(demo_collector PRIVATE palvorin_test_collector)

# The demo runs too, on this build, so that it cannot rot.
add_test(NAME demo COMMAND ${PROJECT_SOURCE_DIR}/scripts/demo --build-dir ${CMAKE_BINARY_DIR})
set_tests_properties(demo PROPERTIES LABELS sandbox TIMEOUT 120)
