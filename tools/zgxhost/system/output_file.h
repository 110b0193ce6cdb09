#pragma once
// Writes a whole file at a UTF-8 path: a picture the person asked for, or the document that
// carries a session's options and outcome between processes.
#include <string>
#include <string_view>

namespace tolm::zgxhost {

// Empty on success, otherwise why the file could not be written (the system's reason).
std::string WriteOutputFile(const std::string& utf8Path, std::string_view contents);

}  // namespace tolm::zgxhost
