# Tests that need port 80 on loopback or the fixed /Library/Palvorin paths run
# inside scripts/sandbox: a private mount and network namespace whose root is
# a throw-away overlay of the host's.
set(PALVORIN_SANDBOX "${PROJECT_SOURCE_DIR}/scripts/sandbox")

# palvorin_sandboxed_gtest(<target>): discover the target's tests and run each
# one in a sandbox of its own, so they can run in parallel on port 80.
function(palvorin_sandboxed_gtest target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${PALVORIN_SANDBOX}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS sandbox ${ARGN})
endfunction()
