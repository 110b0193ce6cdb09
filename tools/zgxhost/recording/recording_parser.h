#pragma once
// A recording's bytes read into its model, every field checked before it is used or anything
// is made from it: record by record, so that a long recording is never held whole.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tools/zgxhost/recording/recording.h"

namespace tolm::zgxhost {

// Where a recording's bytes come from: its file, read in pieces, or bytes in memory.
class RecordingBytes {
public:
    virtual ~RecordingBytes() = default;
    virtual std::uint64_t Size() const = 0;
    // `count` bytes from `at`, which the caller keeps within Size(); throws InputError when
    // reading fails.
    virtual void Read(std::uint64_t at, std::uint8_t* into, std::size_t count) = 0;
    // The `count` bytes from `at` (kept within Size()) where they already lie, so that a small
    // record is read in place; valid until the next Read or View. Null where they cannot be
    // had so, and the reader copies them with Read.
    virtual const std::uint8_t* View(std::uint64_t /*at*/, std::size_t /*count*/) { return nullptr; }
};

// Room of byte fields that a reader has read, kept for the next calls' fields.
using SpareBytes = std::vector<std::vector<std::uint8_t>>;

// The host blocks first known by their address alone and later found inside another, by
// IdentityKey: what each is, at an offset.
using Aliases = std::map<std::uint64_t, Value>;

// Where a reader takes up a recording's records, with what the reading before it had found
// there: the frame of a record, the last call's number, the calls so far and their aliases.
struct ReadingPlace {
    std::uint64_t at = 0;
    std::uint32_t sequence = 0;
    std::size_t callsRead = 0;
    Aliases aliases;
};

// Reads a recording one call record at a time, in file order. The calls keep their values as
// the file names them: an alias may come after the calls that it renames, so a reader that
// needs them canonical goes over the file once for AliasesSeen and resolves them with
// ResolveAliases on the next pass. Throws MalformedRecording; a record cut short at the end is
// no fault, it sets the head's cutAt.
class RecordingReader {
public:
    // Reads the mark and the header. Byte fields of `leaveInFileFrom` bytes or more are left
    // in the file, as the ranges of RecordedBytes::inFile.
    explicit RecordingReader(RecordingBytes& bytes, std::uint64_t leaveInFileFrom = UINT64_MAX);
    // Takes up the records of a recording whose header `head` holds at `place`, which a reading
    // from the start came to. With `callsBefore`, it reads only small call records (of up to
    // kPartRecordBytes) that begin before that offset, and stops at the first record that is
    // not one, or at the file's end, its Place there: a part of the file, read beside others.
    RecordingReader(RecordingBytes& bytes, std::uint64_t leaveInFileFrom, const Recording& head, ReadingPlace place,
                    std::uint64_t callsBefore = UINT64_MAX);
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // The header's fields and the file's size; `calls` stays empty. `ended` and `cutAt` hold
    // once Next has returned false.
    const Recording& Head() const { return head_; }
    // The next call into `call`, whose vectors are reused; false after the last.
    bool Next(RecordedCall& call) { return !done_ && NextRecord(call); }
    std::size_t CallsRead() const { return callsRead_; }
    const Aliases& AliasesSeen() const { return aliases_; }
    ReadingPlace Place() const { return {at_, sequence_, callsRead_, aliases_}; }

    static constexpr std::size_t kPartRecordBytes = std::size_t{1} << 16;

private:
    bool NextRecord(RecordedCall& call);
    // A call record that holds byte fields to be left in the file, read without them; false
    // when the reader left others than the frames showed, and the record is to be read whole.
    bool ReadWithoutBigFields(std::uint64_t frameAt, std::uint64_t payloadAt, std::uint32_t length,
                              bool compact, RecordedCall& call);
    void Release();

    // What the reader asks to view at a record's frame: the frame and a small record's fields.
    static constexpr std::size_t kViewedRecordBytes = 256;

    RecordingBytes& bytes_;
    std::uint64_t leaveInFileFrom_;
    Recording head_;
    Aliases aliases_;
    std::vector<std::uint8_t> record_;  // the record being read, when it cannot be viewed in place
    SpareBytes spareBytes_;
    std::uint64_t at_ = 0;
    std::size_t callsRead_ = 0;
    std::uint32_t sequence_ = 0;  // the last call's number, which format 2.0 counts on from
    std::uint64_t callsBefore_ = UINT64_MAX;  // a part's end
    std::uint32_t recordBytesTo_ = UINT32_MAX;  // the longest record that a part reads
    bool part_ = false;
    bool headerSeen_ = false;
    bool done_ = false;
};

// Puts each aliased block of the call in its place.
void ResolveAliases(RecordedCall& call, const Aliases& aliases);

// The whole recording in memory, aliases resolved: for the fuzzers and the tests.
Recording ParseRecording(const std::vector<std::uint8_t>& bytes);

}  // namespace tolm::zgxhost
