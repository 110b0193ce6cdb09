#pragma once
// What the parent's first reading of a recording hands each replay process, so that the
// process replays at once instead of reading the whole file first: a small file of zgxhost's
// own, written whole and then named, which the process waits for before it replays. The
// process still checks every call against these facts, as it would against its own first pass.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/replay/replay_checks.h"

namespace tolm::zgxhost {

struct HandedFacts {
    FirstPassFacts first;
    ReplayFacts facts;
};

// The parent's side: the file's name, handed to the processes before it is written, and the
// file, removed with this.
class FactsFile {
public:
    FactsFile();
    ~FactsFile();
    FactsFile(const FactsFile&) = delete;
    FactsFile& operator=(const FactsFile&) = delete;

    const std::string& Path() const { return path_; }
    // The facts, or with none the word that there are none (the parent's reading failed, the
    // replay is not to be made); once written, no call writes again. Throws ToolError.
    void Hand(const HandedFacts* facts);

private:
    std::string reserved_;  // an empty file of the temporary folder's, which keeps both names ours
    std::string path_;
    bool handed_ = false;
};

// The file's bytes for `facts`, or for none.
std::vector<std::uint8_t> FactsBytes(const HandedFacts* facts);
// Their reading: nothing for the word that there are none. Throws ToolError, naming `path`,
// for bytes that are not whole facts.
std::optional<HandedFacts> ReadFacts(const std::string& bytes, const std::string& path);

// The replay process's side: waits for the file at `path` for at most `limit`, then reads it.
// Throws ToolError when none came in time.
std::optional<HandedFacts> AwaitFacts(const std::string& path, std::chrono::milliseconds limit);

}  // namespace tolm::zgxhost
