# What the built module carries as a file (paths relative to tests/). In each flavour: its
# export and import tables against the reviewed lists (Debian's python3-pefile reads the DLL,
# so the interpreter is Debian's own). On Windows: the libraries that zgxhost.exe loads, the
# module's version resource, and the stripped DLL's size against its budget (README.md says
# what the bytes buy).
add_test(NAME binary_tables
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/binary/check_tables.py
          ${CMAKE_CURRENT_SOURCE_DIR}/binary/reviewed_tables.txt $<TARGET_FILE:tolm>)
# The recording format's description against the code's tables.
add_test(NAME recording_format_tables
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/binary/check_recording_format.py
          ${PROJECT_SOURCE_DIR}/host/recording_format.h ${PROJECT_SOURCE_DIR}/host/recording_format.md)
if(WIN32)
  add_test(NAME zgxhost_libraries
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/binary/check_tables.py
            ${CMAKE_CURRENT_SOURCE_DIR}/binary/reviewed_tables.txt $<TARGET_FILE:zgxhost>)
  add_test(NAME binary_version_resource
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/binary/version_resource_test.sh ${CMAKE_RC_COMPILER}
            $<TARGET_FILE:tolm> ${PROJECT_VERSION} tolm.dll ${PROJECT_NAME})
  set(TOLM_DLL_SIZE_BUDGET 27136)  # 26.5 KB
  add_test(NAME binary_size_budget
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/binary/size_budget_test.sh $<TARGET_FILE:tolm> ${TOLM_DLL_SIZE_BUDGET})
endif()
