#pragma once
// What a module did in one replayed call, as the replay's own process saw it, addresses put
// back as the recording's identities: the process writes one document a call, and the replay
// compares them with the recording, or with another module's.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/replay/digest_comparison.h"
#include "tools/zgxhost/report/document.h"

namespace tolm::zgxhost {

// An address that has no identity in the recording: the ordinal holds the address.
inline constexpr std::uint32_t kUnknownAddress = 0xFFFFFFFF;

// A value that stands for something the session made or handed over, not a number.
inline bool IsIdentity(const Value& value) {
    return value.kind != static_cast<std::uint32_t>(recording::ValueKind::Number) &&
           value.kind != static_cast<std::uint32_t>(recording::ValueKind::Null) && value.kind != kUnknownAddress;
}

struct ObservedBytes {
    bool handedOut = false;  // false: the module gave no address for the recorded identity
    std::vector<std::uint8_t> bytes;
};

// A written item that the recording kept as page digests: the module's pages digested, and
// where the replay found them unlike the recording's, the first difference it could name.
struct ObservedDigest {
    bool handedOut = false;
    std::vector<std::uint64_t> pages;
    std::optional<DigestDifference> difference;
};

struct ObservedCall {
    std::uint32_t sequence = 0;
    // Set when the call could not be made: what it needed that an earlier call did not give.
    std::string notMade;
    // Two recordings only, empty in a replay: what the host asked, as (what, its text) parts (the
    // call itself, each read and each pointer read), and where the call gave back how much (the
    // calls that the module made inside it first), which must agree before the call's items can
    // be compared one by one.
    std::vector<std::pair<std::string, std::string>> asked;
    std::string gaveBackPlaces;
    std::optional<Value> result;
    std::vector<ObservedBytes> written;  // one for each of the recording's written items
    std::vector<Value> pointers;         // one for each of the recording's pointer items
    std::vector<ObservedDigest> digests;  // one for each of the recording's written digest items
    std::vector<HostLibraryCall> hostCalls;
    // Both heaps' allocations in order, each given its recorded identity where it stands for a
    // recorded one (a block with no identity, ordinal 0, where none); where they can be seen.
    std::optional<std::vector<RecordedAllocation>> allocations;
    std::optional<std::vector<Value>> freed;  // the process heap's frees, where they can be seen
    // What the module wrote to the debugger, line by line, the tracing build's call lines left
    // out; where it can be seen.
    std::optional<std::vector<std::string>> debuggerLines;
};

Report ObservationDocument(const ObservedCall& call);
// Throws ToolError for a document that ObservationDocument did not make.
ObservedCall ObservationFromDocument(const Report& document);

}  // namespace tolm::zgxhost
