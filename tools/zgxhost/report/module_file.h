#pragma once
// What identifies a module file in a report: the path given, the file the system's loader
// really mapped, its size and SHA-256, and its file version where it has one.
#include <string>

#include <nlohmann/json.hpp>

namespace tolm::zgxhost {

// Throws ToolError when the loaded file cannot be read back.
nlohmann::ordered_json ModuleFileReport(const std::string& givenPath, const std::string& loadedFrom);

}  // namespace tolm::zgxhost
