# Tests that need port 80 on loopback or the fixed /Library/Palvorin paths run
# inside scripts/sandbox: a private mount and network namespace whose root is
# a throw-away overlay of the host's.
set(PALVORIN_SANDBOX "${PROJECT_SOURCE_DIR}/scripts/sandbox")

# palvorin_sandboxed_gtest(<target> [LABELS label...] [PROPERTY value...]):
# discover the target's tests and run each one in a sandbox of its own, so
# they can run in parallel on port 80. Every such test is labelled "sandbox"
# besides its own labels; other pairs are set as test properties.
function(palvorin_sandboxed_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LABELS")
  set(labels sandbox ${arg_LABELS})
  list(REMOVE_DUPLICATES labels)
  # Discovered tests take one label each: join them, and select with
  # ctest's label regex (-L threads matches "sandbox+threads").
  list(JOIN labels "+" labels)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${PALVORIN_SANDBOX}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" ${arg_UNPARSED_ARGUMENTS})
endfunction()
