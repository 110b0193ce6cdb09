#pragma once
// A recording read from its file.
#include <string>

#include "tools/zgxhost/recording/recording.h"

namespace tolm::zgxhost {

// Throws InputError for a file that cannot be read and MalformedRecording for one that is
// not a good recording.
Recording ReadRecordingFile(const std::string& path);

}  // namespace tolm::zgxhost
