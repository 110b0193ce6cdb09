#pragma once
// zgxhost dump: a recording printed as lines in the tracing build's format, addresses by their
// identities, each call followed by what it read, what the environment answered and what it
// gave back.
#include <string>

#include "tools/zgxhost/replay/call_range.h"

namespace tolm::zgxhost {

// Returns the exit status: 0, or 2 for a malformed recording (named with its byte offset).
int RunDump(const std::string& path, const CallRange& calls);

}  // namespace tolm::zgxhost
