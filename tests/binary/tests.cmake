# What the built module carries as a file (paths relative to tests/). In each flavour: its
# export and import tables against the reviewed lists (Debian's python3-pefile reads the DLL,
# so the interpreter is Debian's own). On Windows: its version resource.
add_test(NAME binary_tables
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/binary/check_tables.py
          ${CMAKE_CURRENT_SOURCE_DIR}/binary/reviewed_tables.txt $<TARGET_FILE:tolm>)
if(WIN32)
  add_test(NAME binary_version_resource
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/binary/version_resource_test.sh ${CMAKE_RC_COMPILER}
            $<TARGET_FILE:tolm> ${PROJECT_VERSION} tolm.dll ${PROJECT_NAME})
endif()
