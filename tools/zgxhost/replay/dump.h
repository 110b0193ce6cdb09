#pragma once
// zgxhost dump: a recording printed as lines in the tracing build's format, addresses by their
// identities, each call followed by what it read, what the environment answered and what it
// gave back; or, with --json, one JSON object a line: the header, each call with its items, the
// end (tools/zgxhost/replay/dump-line.schema.json).
#include <string>

#include "tools/zgxhost/replay/call_filter.h"

namespace tolm::zgxhost {

// Returns the exit status: 0, or 2 for a malformed recording (named with its byte offset).
int RunDump(const std::string& path, const CallFilter& filter, bool json);

}  // namespace tolm::zgxhost
