# How the binaries that reach a user are built: the driver module lean and versioned, and every
# Windows binary stripped with its debug information in a file of its own.

# The module uses neither exceptions nor type information, and must not drag in their run-time
# (nor the threading library that comes with it); unused functions and data go at the link.
set(TOLM_LEAN_CODE_OPTIONS
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections)

# Strips TARGET after each link and keeps its debug information in <file>.debug beside it,
# linked by name and checksum so DWARF-reading debuggers find it. SOURCE_DATE_EPOCH keeps
# objcopy and strip from writing the current time into the header.
function(tolm_split_debug_info target)
  if(NOT WIN32)
    return()
  endif()
  set(binary $<TARGET_FILE_NAME:${target}>)
  set(fixed_time ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${fixed_time} ${CMAKE_OBJCOPY} --only-keep-debug ${binary} ${binary}.debug
    COMMAND ${fixed_time} ${CMAKE_STRIP} ${binary}
    COMMAND ${fixed_time} ${CMAKE_OBJCOPY} --add-gnu-debuglink=${binary}.debug ${binary}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()

# A driver module as it ships (the floors it links get TOLM_LEAN_CODE_OPTIONS where they are
# made): its own sources lean too, unused sections dropped, and on Windows a version resource
# naming FILE_NAME and DESCRIPTION, stripped, its debug information apart.
function(tolm_shipped_module target file_name description)
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${TOLM_LEAN_CODE_OPTIONS}>")
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  if(NOT WIN32)
    return()
  endif()
  set(TOLM_FILE_NAME ${file_name})
  set(TOLM_FILE_DESCRIPTION ${description})
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/module_version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
  tolm_split_debug_info(${target})
endfunction()
