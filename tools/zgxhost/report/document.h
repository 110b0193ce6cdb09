#pragma once
// The report document that a session fills and the report's writers print.
#include <nlohmann/json.hpp>

namespace tolm::zgxhost {

// A session's report: JSON whose keys keep the order in which the session added them.
using Report = nlohmann::ordered_json;

// Changes whenever a field of the JSON report changes meaning or goes away.
inline constexpr int kReportSchemaVersion = 1;

}  // namespace tolm::zgxhost
