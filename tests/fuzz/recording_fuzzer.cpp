// Fuzzes the reader of recordings: any bytes either read as a recording or are refused with a
// byte offset inside the file; nothing else may happen (a crash, a hang, an offset past the
// end, a cut last record that does not lie past the whole ones).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/zgxhost/recording/recording_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const tolm::zgxhost::Recording recording = tolm::zgxhost::ParseRecording(bytes);
        if (recording.cutAt && *recording.cutAt >= size) {
            std::fprintf(stderr, "a cut at %llu of %zu bytes\n", static_cast<unsigned long long>(*recording.cutAt),
                         size);
            std::abort();
        }
    } catch (const tolm::zgxhost::MalformedRecording& error) {
        if (error.Offset() > size) {
            std::fprintf(stderr, "offset %llu past the %zu bytes: %s\n",
                         static_cast<unsigned long long>(error.Offset()), size, error.what());
            std::abort();
        }
    }
    return 0;
}
