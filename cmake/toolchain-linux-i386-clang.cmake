# The native 32-bit build with clang-14, for libFuzzer, which GCC does not have.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-i386.cmake)

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
