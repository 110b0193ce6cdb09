#pragma once
// A recording read from its file, in windows: gone over in passes, or read whole.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tools/zgxhost/recording/call_passes.h"
#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/recording/recording_parser.h"
#include "tools/zgxhost/system/file_identity.h"

namespace tolm::zgxhost {

// A byte field this long is a big mesh's array: a replay leaves it in the file.
inline constexpr std::uint64_t kLeftInFileBytes = std::uint64_t{1} << 20;

class FileWindow;

// What a first pass over a recording's file found, enough for another process to make the
// later passes without one of its own: they are read against it as against their own.
struct FirstPassFacts {
    std::optional<FileStamp> stamp;
    Recording head;  // `calls` empty
    Aliases aliases;
    std::size_t calls = 0;
};

// A first pass's visit that may be split: the calls of the file in parts, each part visited on
// a thread of its own by a visit made for it, and the parts' visits then taken in order into
// this one, which says whether each stands for a visit of its own of those calls.
class PartedVisit {
public:
    virtual ~PartedVisit() = default;
    // As a FirstPassVisit does.
    virtual void Visit(std::uint64_t fileBytes, const RecordedCall& call) = 0;
    // A visit for a later part, whose calls it is given numbered from 0 before their first (the
    // recording's numbers less that of the call before the part); none for a visit that is not
    // to be split.
    virtual std::unique_ptr<PartedVisit> Part() = 0;
    // Takes in `later`, the visit of the part right after the calls that this one has taken, the
    // call before that part numbered `sequenceBefore`: false, with nothing taken, where what
    // `later` made would not be what this visit made of those calls itself.
    virtual bool Join(PartedVisit& later, std::uint32_t sequenceBefore) = 0;
};

// A recording this big or bigger has its first pass split among threads.
inline constexpr std::uint64_t kSplitFromBytes = std::uint64_t{4} << 20;

// The passes over a recording's file, the first made on construction. A file that something
// writes in between is refused at the pass that finds it changed: each pass is read against
// the first one's size, stamp, calls and end, and whatever a pass makes of a call is checked
// again on that pass (see CheckReplayable).
class RecordingFilePasses : public CallPasses {
public:
    // Throws InputError for a file that cannot be read and MalformedRecording for one that is
    // not a good recording. Byte fields of `leaveInFileFrom` bytes or more are left in the
    // file on the passes after the first, for CopyRange.
    explicit RecordingFilePasses(const std::string& path, std::uint64_t leaveInFileFrom = UINT64_MAX);
    // What a reader would do on its own first pass, done on this one: each call, with its
    // file's size, as the later passes give it when the recording renames no block.
    using FirstPassVisit = std::function<void(std::uint64_t fileBytes, const RecordedCall& call)>;
    // As above, big byte fields left in the file from kLeftInFileBytes on; `visit` stops at
    // the first call that it throws for.
    RecordingFilePasses(const std::string& path, const FirstPassVisit& visit);
    // As above, the first pass split among threads for a recording of `splitFrom` bytes or
    // more: its parts read and visited side by side, each taken in order where it stands for a
    // reading and a visit of its own, the rest read and visited on after them. What it finds is
    // what the pass above finds.
    RecordingFilePasses(const std::string& path, PartedVisit& visit, std::uint64_t splitFrom = kSplitFromBytes);
    // From a first pass made elsewhere, on this file as it was then: throws MalformedRecording
    // for a file that has changed since, here or on a later pass.
    RecordingFilePasses(const std::string& path, FirstPassFacts given, std::uint64_t leaveInFileFrom);
    ~RecordingFilePasses() override;

    const Recording& Head() const override { return head_; }
    std::size_t CallCount() const override { return calls_; }
    void Begin() override;
    bool Next(RecordedCall& call) override;
    void CopyRange(const FileRange& range, std::uint64_t from, std::uint8_t* into, std::size_t count) override;

    // Whether the first pass gave `visit` every call as a later pass would (no aliases to
    // resolve), so that what it made of them stands for a pass of its own. Rethrows what
    // `visit` threw: here, not while reading, so that the file's own faults come first.
    bool FirstPassVisited() const;
    FirstPassFacts FirstPass() const { return {stamp_, head_, aliases_, calls_}; }

private:
    void FirstPass(const FirstPassVisit* visit);
    void FirstPass(PartedVisit& visit, std::uint64_t splitFrom);
    // What a pass found, from the reader that came to the end.
    void Found(const RecordingReader& reader, bool visiting);

    [[noreturn]] void Changed(std::uint64_t at) const;
    void CheckStamp(std::uint64_t at) const;

    std::string path_;
    std::optional<FileStamp> stamp_;
    std::uint64_t leaveInFileFrom_;
    std::unique_ptr<FileWindow> window_;
    std::unique_ptr<FileWindow> ranges_;  // apart, so that the reader's window stays where it reads
    std::unique_ptr<RecordingReader> reader_;
    Recording head_;
    Aliases aliases_;
    std::size_t calls_ = 0;
    bool visited_ = false;
    std::exception_ptr visitFailed_;
};

// The calls of a recording's file from `place` on, a place that the first pass described by
// `first` came to, each given to `visit` (aliases unresolved) until it answers false: read on a
// window of their own, so that any thread may look at a few of them. Throws MalformedRecording
// for a file that has changed since.
void ReadCallsFrom(const std::string& path, const FirstPassFacts& first, ReadingPlace place,
                   const std::function<bool(const RecordedCall&)>& visit);

// The whole recording. Throws as RecordingFilePasses does.
Recording ReadRecordingFile(const std::string& path);

}  // namespace tolm::zgxhost
