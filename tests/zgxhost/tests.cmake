# zgxhost end to end: real models, a table of bad inputs, a table of OBJ files generated or
# written byte by byte, each with the triangles and area it must give, crashing modules, the
# process model and the report's fields (paths relative to tests/).
if(WIN32)
  set(zgxhost_command ${PROJECT_SOURCE_DIR}/tools/wine-run.sh $<TARGET_FILE:zgxhost>)
  # Found next to zgxhost.exe, as a host finds its driver.
  set(traced_module $<TARGET_FILE_NAME:tolm_trace>)
else()
  set(zgxhost_command $<TARGET_FILE:zgxhost>)
  set(traced_module $<TARGET_FILE:tolm_trace>)
endif()

# Units of zgxhost whose faults are easiest to see alone: the digest, the time limit of the
# child's units and the replay checks' ordinal sets natively, the quoting and splitting against
# the system's own splitting on Windows.
if(WIN32)
  list(APPEND wine_tests zgxhost/command_line_quote_test.cpp ${PROJECT_SOURCE_DIR}/tools/zgxhost/child/command_line_quote.cpp
    zgxhost/command_line_words_test.cpp ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/command_line_words.cpp)
else()
  include(GoogleTest)
  add_executable(zgxhost_unit_tests zgxhost/sha256_test.cpp ${PROJECT_SOURCE_DIR}/tools/zgxhost/report/sha256.cpp
    zgxhost/unit_watch_test.cpp zgxhost/ordinal_set_test.cpp)
  target_include_directories(zgxhost_unit_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(zgxhost_unit_tests PRIVATE GTest::gtest_main)
  gtest_discover_tests(zgxhost_unit_tests DISCOVERY_TIMEOUT 60)
endif()

# Driver modules that fail the session: by crashing in ZGX_CreateDriver or in the first slot
# called, by giving no driver, by claiming a triangle count that overflows a buffer's size, or
# by finding no memory for the block.
foreach(failure crash_on_create crash_in_slot no_driver wrong_count no_memory)
  add_library(zgxhost_${failure} SHARED zgxhost/failing_module.cpp)
  target_include_directories(zgxhost_${failure} PRIVATE ${PROJECT_SOURCE_DIR})
  string(TOUPPER ${failure} mode)
  target_compile_definitions(zgxhost_${failure} PRIVATE TOLM_FAIL_${mode})
  # Its crash is the test's subject, not a finding.
  target_compile_options(zgxhost_${failure} PRIVATE -fno-sanitize=all)
  if(WIN32)
    target_sources(zgxhost_${failure} PRIVATE zgxhost/failing_module.def)
    set_target_properties(zgxhost_${failure} PROPERTIES PREFIX "")
  endif()
endforeach()

# A module that hangs, crashes, stops or ends its process, prints or floods the debugger
# output, as TOLM_MISBEHAVE says.
add_library(zgxhost_misbehaving SHARED zgxhost/misbehaving_module.cpp)
target_include_directories(zgxhost_misbehaving PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(zgxhost_misbehaving PRIVATE -fno-sanitize=all)
if(WIN32)
  target_sources(zgxhost_misbehaving PRIVATE zgxhost/failing_module.def)
  set_target_properties(zgxhost_misbehaving PROPERTIES PREFIX "")
endif()

if(WIN32)
  # A module that imports a library that no folder has: linked against its import library alone.
  set(absent_import ${CMAKE_CURRENT_BINARY_DIR}/libzgxhost_absent_library.a)
  add_custom_command(OUTPUT ${absent_import}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/absent_library.def
            --output-lib ${absent_import}
    DEPENDS zgxhost/absent_library.def)
  add_custom_target(zgxhost_absent_import DEPENDS ${absent_import})
  add_library(zgxhost_needs_absent SHARED zgxhost/failing_module.cpp zgxhost/failing_module.def)
  target_include_directories(zgxhost_needs_absent PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(zgxhost_needs_absent PRIVATE TOLM_FAIL_NEEDS_ABSENT)
  set_target_properties(zgxhost_needs_absent PROPERTIES PREFIX "")
  add_dependencies(zgxhost_needs_absent zgxhost_absent_import)
  target_link_libraries(zgxhost_needs_absent PRIVATE ${absent_import})
  set(needs_absent $<TARGET_FILE:zgxhost_needs_absent>)
endif()

add_test(NAME zgxhost_models
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/session_test.sh ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME zgxhost_bad_input
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/bad_input_test.sh ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(zgxhost_bad_input PROPERTIES ENVIRONMENT
  "MODULE_WITHOUT_EXPORTS=$<TARGET_FILE:mirv>;MODULE=$<TARGET_FILE:tolm>")
add_test(NAME zgxhost_process
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/process_test.sh ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(zgxhost_process PROPERTIES ENVIRONMENT
  "CRASH_ON_CREATE=$<TARGET_FILE:zgxhost_crash_on_create>;CRASH_IN_SLOT=$<TARGET_FILE:zgxhost_crash_in_slot>;NO_DRIVER=$<TARGET_FILE:zgxhost_no_driver>;MISBEHAVING=$<TARGET_FILE:zgxhost_misbehaving>;WRONG_COUNT=$<TARGET_FILE:zgxhost_wrong_count>;NO_MEMORY=$<TARGET_FILE:zgxhost_no_memory>;SHORT_ROOM_FILLED=$<TARGET_FILE:altered_short_room_filled>;NM=${CMAKE_NM};MODULE=$<TARGET_FILE:tolm>;NEEDS_ABSENT=${needs_absent};SOURCE_DIR=${PROJECT_SOURCE_DIR}")

if(WIN32)
  # The main job builds this same tree and stops the Wine server at its end: alone, then.
  add_test(NAME zgxhost_main_job COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/main_job_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(zgxhost_main_job PROPERTIES RUN_SERIAL TRUE)
  # The session of `cmake --workflow --preset main-job`, as tools/main-job.sh runs it.
  add_test(NAME main_job_session COMMAND ${zgxhost_command} --mesh /usr/share/assimp/models/OBJ/spider.obj)
endif()

add_test(NAME zgxhost_meshes
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/mesh_test.py ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The picture: rendered with rsvg-convert and checked pixel by pixel against the camera.
add_test(NAME zgxhost_svg
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/svg_test.py ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The tool's output files at Unicode paths, whether two paths name one file, and under Windows
# that the files it opens stay its own: one program, so Wine starts once.
if(WIN32)
  set(platform_io_flavour win32)
else()
  set(platform_io_flavour native)
endif()
add_executable(zgxhost_output_file_test zgxhost/output_file_test.cpp zgxhost/file_identity_test.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/output_file_${platform_io_flavour}.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/platform_io_${platform_io_flavour}.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/command_line_words.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/file_identity_${platform_io_flavour}.cpp)
target_include_directories(zgxhost_output_file_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zgxhost_output_file_test PRIVATE GTest::gtest_main)
if(WIN32)
  target_sources(zgxhost_output_file_test PRIVATE zgxhost/open_file_test.cpp)
  target_link_libraries(zgxhost_output_file_test PRIVATE wide_text ntdll)
endif()
add_test(NAME zgxhost_output_file COMMAND zgxhost_output_file_test)

add_test(NAME zgxhost_trace
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/trace_test.sh ${traced_module} ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# A GoogleTest program of zgxhost's units: under Wine and valgrind, where each start of a
# process costs seconds, one CTest entry named `entry` (the valgrind preset keeps these names);
# natively one a test case.
function(zgxhost_unit_tests program entry)
  if(WIN32 OR CMAKE_CROSSCOMPILING_EMULATOR MATCHES "valgrind")
    add_test(NAME ${entry} COMMAND ${program})
  else()
    include(GoogleTest)
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# zgxhost's reading and triangulating of OBJ files, in both flavours: on Windows it is what
# opens non-ASCII paths.
add_executable(zgxhost_mesh_tests
  zgxhost/triangulate_test.cpp zgxhost/sweep_status_test.cpp zgxhost/face_coverage_test.cpp zgxhost/obj_reader_test.cpp zgxhost/text_decoding_test.cpp
  zgxhost/file_bytes_test.cpp zgxhost/obj_text_test.cpp zgxhost/number_text_test.cpp
  zgxhost/block_readback_test.cpp)
target_link_libraries(zgxhost_mesh_tests PRIVATE zgxhost_mesh GTest::gtest_main)
zgxhost_unit_tests(zgxhost_mesh_tests mesh_unit_tests)

# The comparison of a replay with its recording, one rule a row, on hand-built recordings.
add_executable(zgxhost_comparison_tests zgxhost/comparison_test.cpp zgxhost/digest_comparison_test.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/replay/digest_comparison.cpp)
target_link_libraries(zgxhost_comparison_tests PRIVATE zgxhost_comparison GTest::gtest_main)
zgxhost_unit_tests(zgxhost_comparison_tests comparison_unit_tests)

# The replay's outcome read while its writer appends to it, and once it has died inside a record;
# the room reserved ahead for it.
add_executable(zgxhost_outcome_tests zgxhost/outcome_reader_test.cpp zgxhost/reserved_room_test.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/replay/observation.cpp ${PROJECT_SOURCE_DIR}/tools/zgxhost/replay/outcome_writer.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/child/temporary_file_${platform_io_flavour}.cpp)
target_link_libraries(zgxhost_outcome_tests PRIVATE zgxhost_mesh zgxhost_comparison tolm_recording_io GTest::gtest_main)
if(WIN32)
  # The removal of the temporary files that the parent and its child hand each other.
  target_sources(zgxhost_outcome_tests PRIVATE zgxhost/temporary_file_test.cpp)
  target_link_libraries(zgxhost_outcome_tests PRIVATE wide_text)
endif()
zgxhost_unit_tests(zgxhost_outcome_tests replay_outcome_unit_tests)

# The host's side of a call rebuilt as the call found it, and a build's vertices put back over
# it, one rule a row.
add_executable(zgxhost_host_side_tests zgxhost/host_side_test.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/replay/vertex_entries.cpp)
target_link_libraries(zgxhost_host_side_tests PRIVATE zgxhost_replay_host GTest::gtest_main)
zgxhost_unit_tests(zgxhost_host_side_tests host_side_unit_tests)

# The recording read in passes over its file, against the reader of its whole bytes.
add_executable(zgxhost_recording_passes_tests zgxhost/recording_passes_test.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/recording/recording_file.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/replay/replay_facts_file.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/replay/host_call_index.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/child/temporary_file_${platform_io_flavour}.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/platform_io_${platform_io_flavour}.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/command_line_words.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/file_identity_${platform_io_flavour}.cpp)
target_include_directories(zgxhost_recording_passes_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zgxhost_recording_passes_tests PRIVATE zgxhost_replay_host zgxhost_mesh GTest::gtest_main)
if(WIN32)
  target_link_libraries(zgxhost_recording_passes_tests PRIVATE wide_text ntdll)
endif()
zgxhost_unit_tests(zgxhost_recording_passes_tests recording_passes_unit_tests)

# Recording and replay: the sessions are recorded by a program that loads the tracing build as
# a host does, and replayed against tolm and against modules that each differ from it in one
# thing. Under Wine, the ones that the Windows replay's own watching of the module shows.
add_executable(recorded_session zgxhost/recorded_session.cpp)
target_link_libraries(recorded_session PRIVATE tolm_test_support)
if(WIN32)
  target_sources(recorded_session PRIVATE ${PROJECT_SOURCE_DIR}/tools/zgxhost/system/import_table_win32.cpp)
  set(alterations free_order extra_debugger_text extra_allocation swapped_triangles missing_free short_room_filled)
else()
  # The host library is the host's to load: the module binds to it, the session calls none of it.
  target_link_options(recorded_session PRIVATE LINKER:--no-as-needed)
  set(alterations camera_bit free_order constant_answer missing_host_call crash_in_slot extra_debugger_text
      extra_allocation swapped_triangles missing_free short_room_filled)
endif()
set(altered_modules)
foreach(alteration IN LISTS alterations)
  add_library(altered_${alteration} SHARED zgxhost/altered_module.cpp)
  target_include_directories(altered_${alteration} PRIVATE ${PROJECT_SOURCE_DIR})
  string(TOUPPER ${alteration} mode)
  target_compile_definitions(altered_${alteration} PRIVATE TOLM_ALTER_${mode})
  # GCC applies thiscall to the free functions that stand in for slots, and warns at each one;
  # the crash is the test's subject, not a finding.
  target_compile_options(altered_${alteration} PRIVATE -Wno-attributes -fno-sanitize=all)
  if(WIN32)
    target_sources(altered_${alteration} PRIVATE zgxhost/altered_module.def)
    target_link_libraries(altered_${alteration} PRIVATE tolm_core)
    set_target_properties(altered_${alteration} PROPERTIES PREFIX "")
    list(APPEND altered_modules "${mode}=$<TARGET_FILE_NAME:altered_${alteration}>")
  else()
    target_compile_definitions(altered_${alteration} PRIVATE TOLM_REAL_MODULE_PATH="$<TARGET_FILE:tolm>")
    target_link_libraries(altered_${alteration} PRIVATE tolm_platform ${CMAKE_DL_LIBS})
    add_dependencies(altered_${alteration} tolm)
    list(APPEND altered_modules "${mode}=$<TARGET_FILE:altered_${alteration}>")
  endif()
endforeach()
# The module that misbehaves as TOLM_MISBEHAVE says, for the replay's tests too.
if(WIN32)
  list(APPEND altered_modules "MISBEHAVING=$<TARGET_FILE_NAME:zgxhost_misbehaving>")
else()
  list(APPEND altered_modules "MISBEHAVING=$<TARGET_FILE:zgxhost_misbehaving>")
endif()
if(WIN32)
  add_test(NAME zgxhost_replay_wine
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/replay_wine_test.sh $<TARGET_FILE:recorded_session>
            ${zgxhost_command}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(zgxhost_replay_wine PROPERTIES ENVIRONMENT "${altered_modules}")
else()
  add_test(NAME zgxhost_replay
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/replay_test.py $<TARGET_FILE:zgxhost>
            $<TARGET_FILE:recorded_session> $<TARGET_FILE:tolm_trace> $<TARGET_FILE:tolm>
            ${PROJECT_SOURCE_DIR}/tools/zgxhost/replay/replay-report.schema.json
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(zgxhost_replay PROPERTIES ENVIRONMENT "${altered_modules}")
  # One field of a real recording changed a row at a time: exit 2 at that field's item.
  add_test(NAME zgxhost_replay_corruption
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/replay_corruption_test.py
            ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/recording_corpus/zgxhost-session-with-block-sizes $<TARGET_FILE:zgxhost>
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "valgrind")
    # One recording and its replay under valgrind; the replay's process is valgrind's child.
    add_test(NAME recorded.replay
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/valgrind_replay_test.sh $<TARGET_FILE:recorded_session>
              $<TARGET_FILE:tolm_trace> $<TARGET_FILE:zgxhost> $<TARGET_FILE:tolm> ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
endif()
