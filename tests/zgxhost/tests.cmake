# zgxhost end to end: real models and a table of bad inputs (paths relative to tests/).
if(WIN32)
  set(zgxhost_command ${PROJECT_SOURCE_DIR}/tools/wine-run.sh $<TARGET_FILE:zgxhost>)
  # Found next to zgxhost.exe, as a host finds its driver.
  set(traced_module $<TARGET_FILE_NAME:tolm_trace>)
else()
  set(zgxhost_command $<TARGET_FILE:zgxhost>)
  set(traced_module $<TARGET_FILE:tolm_trace>)
endif()
add_test(NAME zgxhost_models
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/session_test.sh ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME zgxhost_bad_input
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/bad_input_test.sh ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(zgxhost_bad_input PROPERTIES ENVIRONMENT MODULE_WITHOUT_EXPORTS=$<TARGET_FILE:mirv>)

# The picture: rendered with rsvg-convert and checked pixel by pixel against the camera.
add_test(NAME zgxhost_svg
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/svg_test.py ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The tool's output files at Unicode paths: one program, so Wine starts once.
if(WIN32)
  set(output_file_platform win32)
else()
  set(output_file_platform native)
endif()
add_executable(zgxhost_output_file_test zgxhost/output_file_test.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/output_file.cpp
  ${PROJECT_SOURCE_DIR}/tools/zgxhost/output_file_${output_file_platform}.cpp)
target_include_directories(zgxhost_output_file_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zgxhost_output_file_test PRIVATE GTest::gtest_main)
add_test(NAME zgxhost_output_file COMMAND zgxhost_output_file_test)

add_test(NAME zgxhost_trace
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/trace_test.sh ${traced_module} ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
