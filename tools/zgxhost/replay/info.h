#pragma once
// zgxhost info: what a recording holds, at a glance: its header, whether it is complete or
// where it is cut, the calls made to each slot, the driver, objects and vertex blocks that the
// module made and released, and what was still live at its end.
#include <string>

namespace tolm::zgxhost {

// Prints the summary (text, or one JSON document on every exit, to
// tools/zgxhost/replay/recording-info.schema.json) and returns the exit status: 0, 2 for a
// recording that cannot be read or is malformed, 4 when zgxhost cannot go on.
int RunInfo(const std::string& path, bool json);

}  // namespace tolm::zgxhost
