/*
 * Reads a regular file into one string, chunk by chunk, after reserving its reported size.
 */
#include "tools/zgxhost/system/file_bytes.h"

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {

std::string ReadRegularFile(const std::string& path, const std::string& what) {
    RegularFile file(path, what);
    std::string bytes;
    // Checked before the cast to size_t below, which in a 32-bit build would cut a size past 4 GiB
    // short.
    if (file.Size() > bytes.max_size()) {
        throw InputError(what + " '" + ValidUtf8(path) + "' is " + std::to_string(file.Size()) +
                         " bytes, more than this 32-bit program can hold");
    }
    bytes.reserve(static_cast<std::size_t>(file.Size()));
    char chunk[1 << 16];
    while (const std::size_t got = file.Read(chunk, sizeof chunk)) bytes.append(chunk, got);
    return bytes;
}

}  // namespace tolm::zgxhost
