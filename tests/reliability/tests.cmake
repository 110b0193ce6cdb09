# Reliability tests of the native build (paths relative to tests/): allocation failure across
# a whole host session, a seeded soak of random host calls, bad input for every slot and
# object command that takes a pointer or a record. They need the Linux stand-in.
if(NOT WIN32)
  add_executable(tolm_reliability_tests
    reliability/fault_injection_test.cpp reliability/session_soak_test.cpp reliability/bad_input_test.cpp)
  target_link_libraries(tolm_reliability_tests PRIVATE tolm_test_support GTest::gtest_main)
  gtest_discover_tests(tolm_reliability_tests DISCOVERY_TIMEOUT 60)

  # The leak checker of the build is really on: a deliberate leak must be reported.
  add_executable(deliberate_leak reliability/deliberate_leak.cpp)
  target_link_libraries(deliberate_leak PRIVATE tolm_platform)
  if(TOLM_SANITIZE)
    add_test(NAME leak_checker_reports_a_leak COMMAND deliberate_leak)
    set_tests_properties(leak_checker_reports_a_leak PROPERTIES PASS_REGULAR_EXPRESSION
                         "LeakSanitizer: detected memory leaks")
  endif()
endif()
