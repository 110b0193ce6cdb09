#pragma once
// Prints a session's report: readable text, one JSON document, or nothing but the failed
// checks, which always go to the error stream.
#include "tools/zgxhost/report/document.h"

namespace tolm::zgxhost {

enum class ReportStyle { Text, Json, Quiet };

void PrintReport(const Report& report, ReportStyle style);

}  // namespace tolm::zgxhost
