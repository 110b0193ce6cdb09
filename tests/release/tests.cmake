# The release build's own tests (paths relative to tests/): the package unpacked and run as a user
# gets it, and two builds of the sources in other folders compared. Only the release preset
# registers them: the second one builds the release twice.
option(TOLM_RELEASE_TESTS "Register the package and reproducibility tests (release preset)" OFF)
if(TOLM_RELEASE_TESTS)
  if(NOT WIN32)
    message(FATAL_ERROR "TOLM_RELEASE_TESTS tests the Windows package: configure with the release preset")
  endif()
  add_test(NAME release_package
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/release/package_test.sh ${CMAKE_BINARY_DIR}/${TOLM_PACKAGE_NAME} ${CMAKE_OBJDUMP}
            ${PROJECT_SOURCE_DIR}/tools/wine-run.sh)
  set_tests_properties(release_package PROPERTIES ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix)
  add_test(NAME release_reproducible
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/release/reproducible_test.sh ${PROJECT_SOURCE_DIR}
            ${TOLM_PACKAGE_NAME})
endif()
