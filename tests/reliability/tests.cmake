# Reliability tests of the native build (paths relative to tests/): allocation failure across
# a whole host session, a seeded soak of random host calls, and collision records that break
# the host's rules. They need the Linux stand-in. (Null arguments and partial triangles are
# interface tests, run in both builds.)
if(NOT WIN32)
  add_executable(tolm_reliability_tests
    reliability/fault_injection_test.cpp reliability/session_soak_test.cpp reliability/bad_input_test.cpp)
  target_link_libraries(tolm_reliability_tests PRIVATE tolm_test_support GTest::gtest_main)

  if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "valgrind")
    # Every valgrind start costs about a second, so each program is one CTest entry here
    # instead of one entry per test case.
    get_property(discovered DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    list(FILTER discovered EXCLUDE REGEX "/(tolm_native_tests|tolm_unit_tests|tolm_trace_tests|tolm_trace_unit_tests)\\[")
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${discovered})
    set(traced TOLM_TEST_MODULE=$<TARGET_FILE:tolm_trace>)
    add_test(NAME native_tests COMMAND tolm_native_tests)
    add_test(NAME native_tests_traced COMMAND tolm_native_tests --gtest_filter=${TOLM_TRACED_FILTER})
    # valgrind keeps no x87 control word or exception flags of its own, so the guard that
    # restores them cannot be seen working there; the Wine and sanitizer runs check it.
    add_test(NAME unit_tests COMMAND tolm_unit_tests
      --gtest_filter=-FloatingPointGuard.RestoresTheCallersWordsAndFlagsAndDropsItsOwn)
    add_test(NAME trace_tests COMMAND tolm_trace_tests)
    add_test(NAME trace_unit_tests COMMAND tolm_trace_unit_tests)
    add_test(NAME reliability_tests COMMAND tolm_reliability_tests)
    add_test(NAME reliability_tests_traced COMMAND tolm_reliability_tests)
    # Under valgrind a shorter soak keeps the run to seconds.
    set_tests_properties(reliability_tests PROPERTIES ENVIRONMENT TOLM_SOAK_CALLS=100000)
    set_tests_properties(reliability_tests_traced PROPERTIES ENVIRONMENT "TOLM_SOAK_CALLS=100000;${traced}")
    set_tests_properties(native_tests_traced PROPERTIES ENVIRONMENT ${traced})
    # And while recording, as in the other builds.
    add_test(NAME recorded.trace_tests COMMAND tolm_trace_tests --gtest_filter=TracedHostStateTest.*)
    set_tests_properties(recorded.trace_tests PROPERTIES
      ENVIRONMENT "TOLM_RECORD=${CMAKE_BINARY_DIR}/recorded-%p.tolmrec")
    add_test(NAME recorded.reliability_tests COMMAND tolm_reliability_tests)
    set_tests_properties(recorded.reliability_tests PROPERTIES
      ENVIRONMENT "TOLM_SOAK_CALLS=100000;${TOLM_RECORDED_ENVIRONMENT}")
  else()
    gtest_discover_tests(tolm_reliability_tests DISCOVERY_TIMEOUT 60)
    # Against the tracing build too: it must fail, count and free exactly as tolm does.
    gtest_discover_tests(tolm_reliability_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX traced.
      PROPERTIES ENVIRONMENT TOLM_TEST_MODULE=$<TARGET_FILE:tolm_trace>)
    add_test(NAME recorded.reliability_tests COMMAND tolm_reliability_tests)
    set_tests_properties(recorded.reliability_tests PROPERTIES ENVIRONMENT "${TOLM_RECORDED_ENVIRONMENT}")
  endif()

  # The leak checker of the build is really on: a deliberate leak must be reported.
  add_executable(deliberate_leak reliability/deliberate_leak.cpp)
  target_link_libraries(deliberate_leak PRIVATE tolm_platform)
  if(TOLM_SANITIZE)
    set(leak_report "LeakSanitizer: detected memory leaks")
    # A stale copy of the pointer in a dead stack slot or a register would count as a reference
    # and hide the leak; the test asks whether the checker runs, not how it scans.
    set(leak_options "LSAN_OPTIONS=use_stacks=0:use_registers=0")
  elseif(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "valgrind")
    set(leak_report "24 bytes in 1 blocks are definitely lost")
  endif()
  if(DEFINED leak_report)
    add_test(NAME leak_checker_reports_a_leak COMMAND deliberate_leak)
    set_tests_properties(leak_checker_reports_a_leak PROPERTIES PASS_REGULAR_EXPRESSION "${leak_report}"
                                                                 ENVIRONMENT "${leak_options}")
  endif()
endif()

include(fuzz/tests.cmake)
