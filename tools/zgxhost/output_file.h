#pragma once
// Writes a whole file that the person running the tool asked for, at a UTF-8 path.
#include <cstdio>
#include <string>
#include <string_view>

namespace tolm::zgxhost {

// Empty on success, otherwise why the file could not be written (the system's reason).
std::string WriteOutputFile(const std::string& utf8Path, std::string_view contents);

// Opens for binary writing, or gives null with errno set. On Windows the path goes through the
// wide-character API, so any Unicode name opens.
std::FILE* OpenForWriting(const std::string& utf8Path);

}  // namespace tolm::zgxhost
