#include "tools/zgxhost/recording/recording_file.h"

#include "tools/zgxhost/recording/recording_parser.h"
#include "tools/zgxhost/system/file_bytes.h"

namespace tolm::zgxhost {

Recording ReadRecordingFile(const std::string& path) {
    const std::string text = ReadRegularFile(path, "recording");
    return ParseRecording({text.begin(), text.end()});
}

}  // namespace tolm::zgxhost
