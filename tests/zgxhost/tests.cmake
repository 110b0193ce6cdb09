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
add_test(NAME zgxhost_trace
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/trace_test.sh ${traced_module} ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
