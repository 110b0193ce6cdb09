# Camera transform tests (paths relative to tests/).
list(APPEND interface_tests
  camera/set_camera_test.cpp camera/camera_slots_test.cpp camera/host_frame_oracle_test.cpp
  camera/camera_product_bits_test.cpp)
list(APPEND unit_tests
  camera/floating_point_guard_test.cpp camera/floating_point_guard_restore_test.cpp camera/vector_operations_test.cpp
  camera/view_and_projection_test.cpp)

# The product table goes into the test programs themselves, so that the Windows tests need no
# path into the source tree.
set(camera_products ${CMAKE_CURRENT_SOURCE_DIR}/camera/camera_products.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${camera_products})
file(READ ${camera_products} camera_products_text)
file(CONFIGURE OUTPUT camera_products.cpp @ONLY CONTENT [=[
// Made by CMake from tests/camera/camera_products.txt.
#include "tests/camera/camera_product_table.h"

const char* const tolm::test::kCameraProductsText = R"table(@camera_products_text@)table";
]=])
list(APPEND interface_tests ${CMAKE_CURRENT_BINARY_DIR}/camera_products.cpp)
