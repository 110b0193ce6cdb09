#include "tools/zgxhost/replay/host_call_index.h"

#include <algorithm>

namespace tolm::zgxhost {

void HostCallIndex::Add(const RecordedCall& call) {
    if (calls_ % apart_ == 0) entries_.push_back({hostCalls_, call.offset, lastSequence_, calls_});
    hostCalls_ += call.depth == 0;
    ++calls_;
    lastSequence_ = call.sequence;
}

void HostCallIndex::Join(const HostCallIndex& later, std::uint32_t sequenceBefore) {
    // A part's places begin at its own first call: no more than `apart_` calls apart still.
    for (const Entry& entry : later.entries_) {
        entries_.push_back(
            {entry.hostCallsBefore + hostCalls_, entry.at, entry.sequence + sequenceBefore, entry.callsRead + calls_});
    }
    hostCalls_ += later.hostCalls_;
    calls_ += later.calls_;
    if (later.calls_ != 0) lastSequence_ = later.lastSequence_ + sequenceBefore;
}

std::optional<HostCallPlace> HostCallIndex::Find(std::size_t index, const std::string& path,
                                                 const FirstPassFacts& first) const {
    if (index >= hostCalls_) return std::nullopt;
    // The last place before the call: the first place is at the first call, before any host's.
    const auto after =
        std::upper_bound(entries_.begin(), entries_.end(), index,
                         [](std::size_t wanted, const Entry& entry) { return wanted < entry.hostCallsBefore; });
    const Entry& from = *std::prev(after);
    std::size_t hostCall = from.hostCallsBefore;
    std::optional<HostCallPlace> found;
    ReadCallsFrom(path, first, {from.at, from.sequence, from.callsRead, {}}, [&](const RecordedCall& call) {
        if (call.depth != 0) return true;
        if (hostCall++ < index) return true;
        found = HostCallPlace{call.sequence, call.where, call.slot};
        return false;
    });
    return found;
}

}  // namespace tolm::zgxhost
