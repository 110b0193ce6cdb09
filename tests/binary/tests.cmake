# The built module's export and import tables against the reviewed lists, in each flavour.
# Debian's python3-pefile reads the DLL, so the interpreter is Debian's own.
add_test(NAME binary_tables
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/binary/check_tables.py
          ${CMAKE_CURRENT_SOURCE_DIR}/binary/reviewed_tables.txt $<TARGET_FILE:tolm>)
