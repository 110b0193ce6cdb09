#pragma once
// Prints a session's report: readable text, one JSON document, or nothing but the failed
// checks, which always go to the error stream.
#include <nlohmann/json.hpp>

namespace tolm::zgxhost {

enum class ReportStyle { Text, Json, Quiet };

void PrintReport(const nlohmann::json& report, ReportStyle style);

}  // namespace tolm::zgxhost
