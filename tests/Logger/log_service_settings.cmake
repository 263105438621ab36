# The configure-time check of the build's log service settings, run as a
# script on values of each kind and on values it must refuse.
function(palvorin_settings_check name server token)
  add_test(NAME log_service_settings.${name}
    COMMAND ${CMAKE_COMMAND} "-DPALVORIN_LOG_SERVER=${server}" "-DPALVORIN_LOG_TOKEN=${token}"
            -P ${PROJECT_SOURCE_DIR}/cmake/LogServiceSettings.cmake)
  if(ARGN)
    set_tests_properties(log_service_settings.${name} PROPERTIES
      PASS_REGULAR_EXPRESSION "CMake Error.*${ARGN} must be")
  endif()
endfunction()

palvorin_settings_check(taken "logs.example.com" "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0")
palvorin_settings_check(address "::1" "Tok_en")
palvorin_settings_check(empty_server "" "x" PALVORIN_LOG_SERVER)
palvorin_settings_check(server_with_path "h/x" "x" PALVORIN_LOG_SERVER)
palvorin_settings_check(empty_token "h" "" PALVORIN_LOG_TOKEN)
palvorin_settings_check(token_with_blank "h" "a b" PALVORIN_LOG_TOKEN)
palvorin_settings_check(token_with_reference "h" "abc\${def" PALVORIN_LOG_TOKEN)
palvorin_settings_check(token_with_line_break "h" "a\nb" PALVORIN_LOG_TOKEN)
