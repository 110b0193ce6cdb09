# Header-only libraries from Debian's /usr/include, for tools and tests of both flavours.
# Each gets a link in a folder of its own, so that a mingw compile sees these headers and no
# glibc header beside them.
set(TOLM_DEBIAN_HEADERS ${CMAKE_BINARY_DIR}/debian_headers)
file(MAKE_DIRECTORY ${TOLM_DEBIAN_HEADERS})
foreach(header CLI nlohmann tiny_obj_loader.h)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} is missing: run tools/install-deps.sh as root")
  endif()
  file(CREATE_LINK /usr/include/${header} ${TOLM_DEBIAN_HEADERS}/${header} SYMBOLIC)
endforeach()

add_library(debian_headers INTERFACE)
target_include_directories(debian_headers SYSTEM INTERFACE ${TOLM_DEBIAN_HEADERS})
