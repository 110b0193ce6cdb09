# A product folder's headers are reachable only from targets that link the folder's library.
# Each folder is exposed through an include root of its own, a link to it in the build tree,
# and no product target sees the source tree as a whole: an include that climbs a floor
# fails to compile.
function(tolm_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
