#pragma once
// A new empty file in the system's folder for temporary files, for what a child process and
// its parent hand each other, and its removal. Throws ToolError naming the folder and what to set.
#include <string>

namespace tolm::zgxhost {

// `purpose` ends the message: "for the session's report".
std::string TemporaryFilePath(const std::string& purpose);

// The file is gone at the latest when this process ends, never kept. On Windows it is marked
// to go with the last handle on it, which this process keeps open until its end: under Wine
// removing a file of megabytes made the caller wait about 4 ms, and at the process's end nobody
// waits for it.
void RemoveTemporaryFile(const std::string& path);

}  // namespace tolm::zgxhost
