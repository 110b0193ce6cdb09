#pragma once
// The calls of a recording, gone over as often as a reader needs, one call at a time and each
// pass from the first: a first pass finds what only the whole recording tells (the aliases, the
// host blocks' sizes, the checks), the next ones replay or compare, and none holds more than
// the call at hand.
#include <cstddef>

#include "tools/zgxhost/recording/recording.h"

namespace tolm::zgxhost {

class CallPasses {
public:
    virtual ~CallPasses() = default;
    // The header's fields, the file's size, `ended` and `cutAt`; `calls` is empty.
    virtual const Recording& Head() const = 0;
    virtual std::size_t CallCount() const = 0;
    // A new pass from the first call.
    virtual void Begin() = 0;
    // The pass's next call into `call`, its vectors reused, aliases resolved; false after the
    // last. Throws MalformedRecording, also for a file that is no longer what the first pass
    // read.
    virtual bool Next(RecordedCall& call) = 0;
    // `count` bytes from `from` on of a range that the passes left in the file (one of the
    // last call's), into `into`. Throws MalformedRecording for a file that changed.
    virtual void CopyRange(const FileRange& range, std::uint64_t from, std::uint8_t* into, std::size_t count) = 0;
};

// The passes over a recording held in memory: the fuzzers' and the tests'.
class RecordingPasses : public CallPasses {
public:
    explicit RecordingPasses(const Recording& recording) : recording_(recording) {
        head_ = recording;
        head_.calls.clear();
    }
    const Recording& Head() const override { return head_; }
    std::size_t CallCount() const override { return recording_.calls.size(); }
    void Begin() override { next_ = 0; }
    bool Next(RecordedCall& call) override {
        if (next_ >= recording_.calls.size()) return false;
        call = recording_.calls[next_++];
        return true;
    }
    // A recording in memory holds all of its bytes.
    void CopyRange(const FileRange&, std::uint64_t, std::uint8_t*, std::size_t) override {}

private:
    const Recording& recording_;
    Recording head_;
    std::size_t next_ = 0;
};

}  // namespace tolm::zgxhost
