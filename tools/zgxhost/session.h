#pragma once
// One whole host session against a driver module, as the report's data.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tolm::zgxhost {

// A session's report: JSON whose keys keep the order in which the session added them.
using Report = nlohmann::ordered_json;

struct SessionOptions {
    std::string modulePath;
    std::optional<std::string> meshPath;           // the built-in cube when absent
    std::optional<std::vector<float>> camera;      // framing the mesh when absent
    std::optional<std::string> svgPath = {};       // where to draw the block data read back
};

// Runs the session and returns its report: what the module answered and every check, each
// with whether it held. Throws InputError for a mesh or module that cannot be used.
Report RunSession(const SessionOptions& options);

// True when every check of the report held.
bool AllChecksHeld(const Report& report);

}  // namespace tolm::zgxhost
