#pragma once
// What a module did in one replayed call, as the replay's own process saw it, addresses put
// back as the recording's identities: the process writes one binary record a call, and the
// replay compares them with the recording, or with another module's, as it reads them back.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/replay/digest_comparison.h"
#include "tools/zgxhost/replay/outcome_writer.h"
#include "tools/zgxhost/report/document.h"
#include "tools/zgxhost/system/file_bytes.h"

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
    // In the replay's own process, instead of `bytes`: where the module's memory holds them,
    // good until the module's next call. A block of a big mesh is written out from there.
    const std::uint8_t* lying = nullptr;
    std::size_t lyingBytes = 0;
    // In the comparing process, instead of `bytes`: a big block left in the outcome file, by
    // its place there (OutcomeReader::CopyRange), until compared a piece at a time.
    std::optional<FileRange> inOutcome{};
    std::span<const std::uint8_t> View() const {
        return lying != nullptr ? std::span(lying, lyingBytes) : std::span<const std::uint8_t>(bytes);
    }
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

// The replay process's outcome, record by record: an observation for each replayed call, in
// a binary form that the parent reads back as it was, and the documents that say how the
// replay went (see RunReplayChild). A record is a kind byte, a 32-bit length and its bytes, or,
// for a call that gave back nothing but its answer (most calls), a few bytes whose first after
// the kind says how many.
enum class OutcomeKind : std::uint8_t { Observation = 1, Document = 2 };

// What the writing of one outcome's observations keeps from one call to the next: room for a
// record, and the last call's sequence, from which the next one's is told in a step.
struct ObservationWriting {
    std::vector<std::uint8_t> scratch;
    std::uint32_t lastSequence = 0;
};

// Writes the call's record, or a document's, to `file`. Throws ToolError when the file cannot
// be written.
void WriteObservation(OutcomeWriter& file, const ObservedCall& call, ObservationWriting& writing);
void WriteDocument(OutcomeWriter& file, const Report& document);

// Where a record's fields start and where it ends, from its start.
struct RecordFrame {
    std::uint32_t fieldsAt;
    std::uint64_t end;
};

// The records of an outcome file, read one at a time, while its writer still writes it or once
// it has ended: a record is taken only when it is whole, a record that the writer has not
// ended (or a cut one, once the writer has ended: the process crashed while writing it) ends
// them. A record is whole when its kind byte is stored, the rest of it having been stored
// before; it is taken only from a read of the file made after its kind was seen, so that no
// byte of it is read before the writer stored it.
class OutcomeReader {
public:
    // Whether the writer has ended, read before each look at the file: until it has, the
    // reader waits for a record that is not yet whole. Null: the file is whole now.
    using WriterEnded = std::function<bool()>;
    // Throws ToolError when the file cannot be read: it is zgxhost's own.
    explicit OutcomeReader(const std::string& path, WriterEnded writerEnded = nullptr);

    // The next record's kind, and into `call` or `document` what it holds, a big block's bytes
    // left in the file; none at the end. Waits for it while the writer runs. `call` keeps its
    // room from one record to the next. Throws ToolError for a record that WriteObservation or
    // WriteDocument did not make.
    std::optional<OutcomeKind> Next(ObservedCall& call, Report& document);
    // `count` bytes from `from` on of a block that Next left in the file.
    void CopyRange(const FileRange& range, std::uint64_t from, std::uint8_t* into, std::size_t count);
    // `count` bytes of the file from `at`; false past its end.
    bool Read(std::uint64_t at, std::uint8_t* into, std::size_t count);

private:
    enum class Place { Whole, NotYet, End };
    // Whether the record at `at_` can be taken now, the file read again when the window does
    // not tell.
    Place Look();
    // The record at `at_` as the window holds it: its frame, when its head is there and set.
    std::optional<RecordFrame> FrameInWindow() const;
    // The window from `at_` on, as far as the records that the file holds now go.
    void Refill();
    // The window from `at`, at least `least` bytes of it where the file has them.
    void Fill(std::uint64_t at, std::size_t least);
    // Whether the file has its bytes up to `end`.
    bool Holds(std::uint64_t end);

    RegularFile file_;
    WriterEnded writerEnded_;
    std::uint64_t at_ = 0;  // the next record's place
    std::uint32_t lastSequence_ = 0;  // the last observation's, from which an answer's steps
    // The records up to here were seen whole by an earlier read than the window's: the window
    // holds them as they were written.
    std::uint64_t sure_ = 0;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowAt_ = 0;
    std::size_t windowFilled_ = 0;
    // The end of the window's whole records from its start, when it starts at a record.
    std::optional<std::uint64_t> windowWhole_;
};

}  // namespace tolm::zgxhost
