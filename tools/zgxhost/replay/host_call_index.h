#pragma once
// Where the host's calls of a recording lie in its file, kept sparse so that what the parent
// holds does not grow with the recording's length: a call is named by reading on to it from the
// nearest place kept before it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/recording/recording_file.h"

namespace tolm::zgxhost {

// A call of depth 0, one that the replay makes, by the recording's number and its slot.
struct HostCallPlace {
    std::uint32_t sequence;
    recording::Interface where;
    std::uint16_t slot;
};

// The calls, of any depth, between two places kept: a lookup reads at most these, however many
// of the module's own a recording holds between the host's.
inline constexpr std::size_t kCallsApart = 4096;

class HostCallIndex {
public:
    explicit HostCallIndex(std::size_t apart = kCallsApart) : apart_(apart == 0 ? 1 : apart) {}

    // The reading's next call in file order, numbered as its reader numbers it: from 0 before
    // the first call of a part of the file.
    void Add(const RecordedCall& call);
    // Takes in `later`, made of the calls right after those added here, the call before them
    // numbered `sequenceBefore`.
    void Join(const HostCallIndex& later, std::uint32_t sequenceBefore);

    std::size_t HostCalls() const { return hostCalls_; }
    // The host's call of `index` (from 0), read in the file at `path` that `first` describes:
    // none past the last, nor where the file no longer holds it. Safe on any thread; throws
    // MalformedRecording for a file that has changed since.
    std::optional<HostCallPlace> Find(std::size_t index, const std::string& path, const FirstPassFacts& first) const;

private:
    // Where the reading stood at a call's frame, after `hostCallsBefore` of the host's calls.
    struct Entry {
        std::size_t hostCallsBefore;
        std::uint64_t at;
        std::uint32_t sequence;
        std::size_t callsRead;
    };

    std::size_t apart_;
    std::vector<Entry> entries_;
    std::size_t hostCalls_ = 0;
    std::size_t calls_ = 0;
    std::uint32_t lastSequence_ = 0;
};

}  // namespace tolm::zgxhost
