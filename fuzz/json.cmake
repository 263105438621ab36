# fuzz_json_event: arbitrary message, MDC, logger and thread bytes through the
# JSON line builder. Its sources are built here with the fuzzer's coverage.
add_executable(fuzz_json_event
  ${CMAKE_CURRENT_LIST_DIR}/JsonEventFuzz.cpp
  ${PROJECT_SOURCE_DIR}/Sources/RemoteLog/JsonEscape.cpp
  ${PROJECT_SOURCE_DIR}/Sources/RemoteLog/JsonEvent.cpp)
target_include_directories(fuzz_json_event PRIVATE ${PROJECT_SOURCE_DIR}/Sources)
target_compile_options(fuzz_json_event PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
target_link_options(fuzz_json_event PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_json_event PRIVATE log4cplus::log4cplus nlohmann_json::nlohmann_json)
# Comparison feedback from the byte scan only slows the long inputs down.
set_source_files_properties(${PROJECT_SOURCE_DIR}/Sources/RemoteLog/JsonEscape.cpp
  TARGET_DIRECTORY fuzz_json_event PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
