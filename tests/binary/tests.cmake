# What the shipped module carries as a file (paths relative to tests/): its imports, function
# by function, against the reviewed list, and its version resource. Windows only.
if(WIN32)
  add_test(NAME binary_imports
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/binary/import_list_test.sh ${CMAKE_OBJDUMP}
            $<TARGET_FILE:tolm> ${CMAKE_CURRENT_SOURCE_DIR}/binary/tolm_dll_imports.txt)
  add_test(NAME binary_version_resource
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/binary/version_resource_test.sh ${CMAKE_RC_COMPILER}
            $<TARGET_FILE:tolm> ${PROJECT_VERSION} tolm.dll ${PROJECT_NAME})
endif()
