#pragma once
// A difference as the verdicts of replay and diff print it: one line, what follows from it
// indented under it, or one JSON object.
#include <string>

#include "tools/zgxhost/replay/comparison.h"
#include "tools/zgxhost/report/document.h"

namespace tolm::zgxhost {

// "call 5 driver slot 15 Slot15: answer: recorded 640, got 641", with the two sides' names.
void PrintNamedDifference(const Difference& difference, const char* indent, const std::string& expectedName,
                     const std::string& gotName = "got");
// {"call", "slot", "field", expectedKey, gotKey, "following"}.
Report DifferenceDocument(const Difference& difference, const char* expectedKey = "recorded",
                          const char* gotKey = "got");

}  // namespace tolm::zgxhost
