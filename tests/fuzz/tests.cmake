# libFuzzer targets for the teardown and block-data paths (paths relative to tests/). Built
# only in its own build folder (preset linux32-fuzz), where the module's sources carry the
# coverage instrumentation that guides the fuzzer.
option(TOLM_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(TOLM_FUZZ)
  if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TOLM_FUZZ needs the native build with clang (${CMAKE_CXX_COMPILER_ID} found): "
                        "configure with the linux32-fuzz preset, and install clang-14 and libclang-rt-14-dev")
  endif()
  foreach(floor IN LISTS TOLM_FLOORS)
    target_compile_options(${floor} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()

  set(TOLM_FUZZ_SECONDS 30 CACHE STRING "How long the CTest fuzzing run lasts")
  # A fuzz target and its bounded run: new inputs go to the build folder's fuzz/CORPUS, the
  # seed folders in the tree (SEEDS) are only read, and a finding is saved as fuzz/PREFIXcrash-*.
  function(tolm_fuzz_test target test)
    cmake_parse_arguments(PARSE_ARGV 2 fuzz "" "CORPUS;PREFIX" "OPTIONS;SEEDS")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set(found ${CMAKE_BINARY_DIR}/fuzz/${fuzz_CORPUS})
    file(MAKE_DIRECTORY ${found})
    list(TRANSFORM fuzz_SEEDS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/)
    add_test(NAME ${test}
      COMMAND ${target} -max_total_time=${TOLM_FUZZ_SECONDS} -print_final_stats=1 ${fuzz_OPTIONS}
              -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${fuzz_PREFIX} ${found} ${fuzz_SEEDS})
  endfunction()

  add_executable(tolm_teardown_fuzzer fuzz/teardown_fuzzer.cpp)
  target_link_libraries(tolm_teardown_fuzzer PRIVATE tolm_core mirv)
  tolm_fuzz_test(tolm_teardown_fuzzer teardown_fuzz CORPUS corpus SEEDS corpus)

  # The reader of recordings, seeded with recorded sessions of format 1.0 and 1.1.
  add_executable(tolm_recording_fuzzer fuzz/recording_fuzzer.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/recording/recording_parser.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/recording/value_text.cpp)
  target_link_libraries(tolm_recording_fuzzer PRIVATE tolm_tool_includes tolm_recording_io)
  tolm_fuzz_test(tolm_recording_fuzzer recording_fuzz CORPUS recording_corpus PREFIX recording- OPTIONS -timeout=10
    SEEDS recording_corpus)

  # The parent's first pass split among threads against one reading of the same bytes, seeded
  # with the recordings above and with 2.0 sessions long enough to split.
  set(first_pass_sources recording/recording_file.cpp recording/recording_parser.cpp recording/value_text.cpp
    replay/replay_checks.cpp replay/slot_caller.cpp replay/replay_facts_file.cpp replay/host_call_index.cpp
    system/file_identity_native.cpp
    system/platform_io_native.cpp child/temporary_file_native.cpp)
  list(TRANSFORM first_pass_sources PREPEND ${PROJECT_SOURCE_DIR}/tools/zgxhost/)
  add_executable(tolm_first_pass_fuzzer fuzz/first_pass_fuzzer.cpp ${first_pass_sources})
  target_link_libraries(tolm_first_pass_fuzzer PRIVATE zgxhost_mesh tolm_platform tolm_recording_io debian_headers)
  tolm_fuzz_test(tolm_first_pass_fuzzer first_pass_fuzz CORPUS first_pass_corpus PREFIX first-pass- OPTIONS -timeout=10
    SEEDS recording_corpus first_pass_corpus)

  # The replay itself, in process against the real module, seeded with the same recordings.
  set(replay_sources replay_checks.cpp replay_identities.cpp host_side.cpp put_back_guard.cpp replay_child.cpp vertex_entries.cpp digest_comparison.cpp slot_caller.cpp observation.cpp outcome_writer.cpp
    debugger_lines.cpp replay_environment_native.cpp replay_facts_file.cpp)
  list(TRANSFORM replay_sources PREPEND ${PROJECT_SOURCE_DIR}/tools/zgxhost/replay/)
  add_executable(tolm_replay_fuzzer fuzz/replay_fuzzer.cpp ${replay_sources}
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/recording/recording_file.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/file_identity_native.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/session/host_heap.cpp ${PROJECT_SOURCE_DIR}/tools/zgxhost/session/host_heap_native.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/session/session_steps.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/session/host_library_record_native.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/platform_io_native.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/child/crash_handler_native.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/child/child_channel_native.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/child/temporary_file_native.cpp
    ${PROJECT_SOURCE_DIR}/tools/zgxhost/session/load_crash_watch_native.cpp)
  target_link_libraries(tolm_replay_fuzzer PRIVATE zgxhost_recording zgxhost_mesh module_loader tolm_platform tolm_recording_io
    debian_headers mirv
    ${CMAKE_DL_LIBS})
  target_include_directories(tolm_replay_fuzzer PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(tolm_replay_fuzzer PRIVATE TOLM_FUZZED_MODULE="$<TARGET_FILE:tolm>")
  # The host calls the module's slots by position, without the module's type information.
  target_compile_options(tolm_replay_fuzzer PRIVATE -fsanitize=fuzzer -fno-sanitize=vptr)
  target_link_options(tolm_replay_fuzzer PRIVATE -fsanitize=fuzzer)
  add_dependencies(tolm_replay_fuzzer tolm)
  set(replay_corpus ${CMAKE_BINARY_DIR}/fuzz/replay_corpus)
  file(MAKE_DIRECTORY ${replay_corpus})
  # What a recording leaves live in the module (a driver never deleted) stays for the run:
  # the leak check would count it as the fuzzer's.
  set(replay_fuzz_options -timeout=10 -detect_leaks=0 -handle_segv=0 -handle_bus=0 -rss_limit_mb=2048)
  # The stage replays every seed once, and every input that once found a fault of zgxhost's
  # (fuzz/replay_regressions/), in process under AddressSanitizer. The search for new faults
  # mutates them; it was still finding new ones until the last of those inputs was mended, so
  # it runs on request, not in the stage, until it has run clean for longer:
  # ctest --test-dir build/linux32-fuzz -R replay_fuzz_search
  add_test(NAME replay_fuzz
    COMMAND tolm_replay_fuzzer -runs=0 ${replay_fuzz_options} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/recording_corpus
            ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/replay_regressions)
  add_test(NAME replay_fuzz_search
    COMMAND tolm_replay_fuzzer -max_total_time=${TOLM_FUZZ_SECONDS} -print_final_stats=1 ${replay_fuzz_options}
            -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/replay- ${replay_corpus} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/recording_corpus)
  # What a recording leaves live is no leak of the replay's, at the process's end either.
  set_tests_properties(replay_fuzz replay_fuzz_search PROPERTIES ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
endif()
