#pragma once
// A new empty file in the system's folder for temporary files, for what a child process and
// its parent hand each other. Throws ToolError naming the folder and what to set.
#include <string>

namespace tolm::zgxhost {

// `purpose` ends the message: "for the session's report".
std::string TemporaryFilePath(const std::string& purpose);

}  // namespace tolm::zgxhost
