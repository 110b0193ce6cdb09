# Tests that only the tracing build passes (paths relative to tests/): the lines of whole host
# sessions with their unload summaries, and that tracing leaves the host's state alone. The
# conformance tests run against both builds (see tests/CMakeLists.txt).
set(trace_tests trace/trace_lines_test.cpp trace/host_state_test.cpp)

if(WIN32)
  # Both programs live in the folder where the tracing build is tolm.dll.
  add_executable(trace_session_probe trace/session_probe.cpp)
  target_link_libraries(trace_session_probe PRIVATE module_loader tolm_platform)
  target_include_directories(trace_session_probe PRIVATE ${PROJECT_SOURCE_DIR})

  add_executable(tolm_wine_trace_tests ${trace_tests})
  target_link_libraries(tolm_wine_trace_tests PRIVATE tolm_test_support debugger_session GTest::gtest_main)
  set_target_properties(trace_session_probe tolm_wine_trace_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${traced_folder})
else()
  add_executable(tolm_trace_tests ${trace_tests})
  target_link_libraries(tolm_trace_tests PRIVATE tolm_test_support GTest::gtest_main)
  target_compile_definitions(tolm_trace_tests PRIVATE TOLM_TRACE_MODULE_PATH="$<TARGET_FILE:tolm_trace>")
  gtest_discover_tests(tolm_trace_tests DISCOVERY_TIMEOUT 60)
  # The host's state is left alone while recording too; the lines then carry identities.
  gtest_discover_tests(tolm_trace_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX recorded. TEST_FILTER TracedHostStateTest.*
    PROPERTIES ENVIRONMENT "TOLM_RECORD=${CMAKE_BINARY_DIR}/recorded-%p.tolmrec")

  # White-box: the tracing build's own code, linked in.
  add_executable(tolm_trace_unit_tests trace/trace_line_test.cpp trace/live_table_test.cpp
    trace/host_block_index_test.cpp)
  target_link_libraries(tolm_trace_unit_tests PRIVATE tolm_trace_code tolm_recording_io GTest::gtest_main)
  target_include_directories(tolm_trace_unit_tests PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(tolm_trace_unit_tests DISCOVERY_TIMEOUT 60)

  # The recorder's identities over one session recorded through its hooks, and its stop when
  # its memory runs out, in a program of their own: a process records once.
  add_executable(tolm_recorder_tests trace/recorder_identities_test.cpp trace/recorder_stop_test.cpp)
  target_link_libraries(tolm_recorder_tests PRIVATE tolm_trace_code tolm_recording_io zgxhost_recording
                                                    GTest::gtest_main)
  target_include_directories(tolm_recorder_tests PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(tolm_recorder_tests DISCOVERY_TIMEOUT 60)
endif()
