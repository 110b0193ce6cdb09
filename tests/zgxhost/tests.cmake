# zgxhost end to end: real models, a table of bad inputs, and a table of OBJ files generated
# or written byte by byte, each with the triangles and area it must give (paths relative to tests/).
if(WIN32)
  set(zgxhost_command ${PROJECT_SOURCE_DIR}/tools/wine-run.sh $<TARGET_FILE:zgxhost>)
else()
  set(zgxhost_command $<TARGET_FILE:zgxhost>)
endif()
add_test(NAME zgxhost_models
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/session_test.sh ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME zgxhost_bad_input
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/bad_input_test.sh ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(zgxhost_bad_input PROPERTIES ENVIRONMENT MODULE_WITHOUT_EXPORTS=$<TARGET_FILE:mirv>)
add_test(NAME zgxhost_meshes
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/zgxhost/mesh_test.py ${zgxhost_command}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# zgxhost's reading and triangulating of OBJ files, in both flavours: on Windows it is what
# opens non-ASCII paths.
add_executable(zgxhost_mesh_tests
  zgxhost/triangulate_test.cpp zgxhost/obj_reader_test.cpp zgxhost/text_decoding_test.cpp
  zgxhost/file_bytes_test.cpp zgxhost/block_readback_test.cpp)
target_link_libraries(zgxhost_mesh_tests PRIVATE zgxhost_mesh GTest::gtest_main)
if(WIN32 OR CMAKE_CROSSCOMPILING_EMULATOR MATCHES "valgrind")
  # One Wine or valgrind start for the whole program; the valgrind preset keeps this name.
  add_test(NAME mesh_unit_tests COMMAND zgxhost_mesh_tests)
else()
  include(GoogleTest)
  gtest_discover_tests(zgxhost_mesh_tests DISCOVERY_TIMEOUT 60)
endif()
