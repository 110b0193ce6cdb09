/*
 * Describes a module file by reading it once from where it was loaded, taking its size and SHA-256
 * from the same bytes, and then asking for its file version. The path given is reported but not
 * opened.
 */
#include "tools/zgxhost/report/module_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/report/sha256.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {

nlohmann::ordered_json ModuleFileReport(const std::string& givenPath, const std::string& loadedFrom) {
    std::FILE* file = OpenFile(loadedFrom, "rb");
    if (file == nullptr) {
        throw ToolError("cannot read the loaded module file '" + loadedFrom + "' back: " + std::strerror(errno));
    }
    Sha256 hash;
    std::uint64_t size = 0;
    std::vector<unsigned char> buffer(1 << 16);
    // Reads 64 KiB at a time, so a large file is never held whole. A short last block is hashed by
    // its real length.
    for (std::size_t read; (read = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
        hash.Update(buffer.data(), read);
        size += read;
    }
    // fread gives 0 both at the end and on an error. The error flag tells them apart and must be
    // read before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw ToolError("cannot read the loaded module file '" + loadedFrom + "' back");
    const std::optional<std::string> version = tools::FileVersionOf(loadedFrom);
    return {{"path", givenPath},
            {"loadedFrom", loadedFrom},
            {"size", size},
            {"sha256", hash.HexDigest()},
            {"fileVersion", version ? nlohmann::ordered_json(*version) : nlohmann::ordered_json()}};
}

}  // namespace tolm::zgxhost
