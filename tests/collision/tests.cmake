# Collision geometry tests (paths relative to tests/).
list(APPEND interface_tests
  collision/vertex_block_test.cpp collision/block_data_test.cpp collision/object_slots_test.cpp
  collision/deep_chain_test.cpp)
list(APPEND native_tests
  collision/vertex_block_heap_test.cpp collision/teardown_test.cpp collision/random_teardown_test.cpp)
list(APPEND unit_tests collision/collision_node_test.cpp)
list(APPEND wine_tests collision/process_heap_test.cpp)

# The session test reads a real multi-group model with Debian's header-only OBJ reader.
set(collision_model /usr/share/assimp/models/OBJ/spider.obj)
if(NOT EXISTS ${collision_model})
  message(FATAL_ERROR "the collision tests need ${collision_model}: run tools/install-deps.sh as root")
endif()
if(WIN32)
  set(collision_model Z:${collision_model})  # Wine's drive for the Unix root
endif()
set_source_files_properties(collision/object_slots_test.cpp PROPERTIES
  COMPILE_OPTIONS "-isystem;${TOLM_DEBIAN_HEADERS}"
  COMPILE_DEFINITIONS "TOLM_TEST_MODEL=\"${collision_model}\"")
