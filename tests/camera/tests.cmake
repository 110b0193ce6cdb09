# Camera transform tests (paths relative to tests/).
list(APPEND interface_tests
  camera/set_camera_test.cpp camera/camera_slots_test.cpp camera/host_frame_oracle_test.cpp)
list(APPEND unit_tests
  camera/floating_point_guard_test.cpp camera/floating_point_guard_restore_test.cpp camera/vector_operations_test.cpp
  camera/view_and_projection_test.cpp)
