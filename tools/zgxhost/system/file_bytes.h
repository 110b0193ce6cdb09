#pragma once
// Reads a whole file named by a UTF-8 path; the one place where opening a file differs
// between Windows (wide-character paths) and the native build.
#include <string>

namespace tolm::zgxhost {

// The file's bytes. Throws InputError naming `what` ("mesh file") and the path when the path
// names a directory or something other than a regular file (a device, a pipe), or cannot be read.
std::string ReadRegularFile(const std::string& path, const std::string& what);

}  // namespace tolm::zgxhost
