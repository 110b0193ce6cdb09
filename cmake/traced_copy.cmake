# The tracing flavour builds the floors whose code differs a second time, from the same
# sources in the tracing flavour (trace/flavour.h); the floors that do not differ are shared by
# both flavours.
#
#   tolm_traced_copy(<floor> <folder> [SOURCES <sources only the tracing flavour has>...])
#
# makes <floor>_trace, linked to the tracing copies of the floors below where there are any
# (tolm_flavour_trace in place of tolm_flavour among them), and to the tracing flavour's own
# code.
function(tolm_traced_copy floor folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES")
  get_target_property(sources ${floor} SOURCES)
  get_target_property(links ${floor} LINK_LIBRARIES)
  set(traced_links)
  foreach(link IN LISTS links)
    if(TARGET ${link}_trace)
      list(APPEND traced_links ${link}_trace)
    else()
      list(APPEND traced_links ${link})
    endif()
  endforeach()
  add_library(${floor}_trace OBJECT ${sources} ${arg_SOURCES})
  tolm_include_root(${floor}_trace ${folder})
  target_link_libraries(${floor}_trace PUBLIC ${traced_links} tolm_trace_code)
endfunction()
