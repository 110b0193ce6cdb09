#include "tools/zgxhost/recording/recording_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/file_bytes.h"

namespace tolm::zgxhost {

// The file read forward through one window of memory: a record that fits in the window is
// viewed there in place, and one longer than the window goes straight to where the reader
// wants it.
class FileWindow : public RecordingBytes {
public:
    FileWindow(const std::string& path, std::uint64_t size) : file_(path, "recording"), size_(size) {}

    std::uint64_t Size() const override { return size_; }

    const std::uint8_t* View(std::uint64_t at, std::size_t count) override {
        if (at >= start_ && count <= filled_ && at - start_ <= filled_ - count) {
            return window_.data() + static_cast<std::size_t>(at - start_);
        }
        if (count > kWindowBytes) return nullptr;
        // The window moved on to start at `at`: what it holds from there kept, the rest read on.
        window_.resize(kWindowBytes);
        if (at >= start_ && at <= start_ + filled_) {
            const std::size_t from = static_cast<std::size_t>(at - start_);
            std::memmove(window_.data(), window_.data() + from, filled_ - from);
            start_ = at;
            filled_ -= from;
        } else {
            SeekTo(at);
        }
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes - filled_, size_ - (start_ + filled_)));
        Fill(reinterpret_cast<char*>(window_.data() + filled_), wanted, start_ + filled_);
        filled_ += wanted;
        return window_.data();
    }

    void Read(std::uint64_t at, std::uint8_t* into, std::size_t count) override {
        // Read on where the window ends, or from the place wanted.
        if (at < start_ || at > start_ + filled_) SeekTo(at);
        while (count != 0) {
            const std::uint64_t end = start_ + filled_;
            if (at >= start_ && at < end) {
                const std::size_t from = static_cast<std::size_t>(at - start_);
                const std::size_t taken = std::min(count, filled_ - from);
                std::memcpy(into, window_.data() + from, taken);
                into += taken;
                at += taken;
                count -= taken;
                continue;
            }
            // Past the window: read on, straight into place when the piece wanted is big.
            start_ = end;
            filled_ = 0;
            if (at == start_ && count >= kWindowBytes) {
                Fill(reinterpret_cast<char*>(into), count, at);
                start_ += count;
                return;
            }
            if (start_ >= size_) throw MalformedRecording(at, "a read past the recording's end");
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - start_));
            window_.resize(kWindowBytes);
            Fill(reinterpret_cast<char*>(window_.data()), wanted, start_);
            filled_ = wanted;
        }
    }

private:
    static constexpr std::size_t kWindowBytes = std::size_t{1} << 20;

    void SeekTo(std::uint64_t at) {
        file_.Seek(at);
        start_ = at;
        filled_ = 0;
    }

    // Exactly `count` bytes: a file shorter than its first pass found it has changed.
    void Fill(char* into, std::size_t count, std::uint64_t at) {
        while (count != 0) {
            const std::size_t got = file_.Read(into, count);
            if (got == 0) {
                throw MalformedRecording(at, "the file ends here, before the " + std::to_string(size_) +
                                                 " bytes that zgxhost first read: something changed it meanwhile; "
                                                 "replay it again once nothing writes it");
            }
            into += got;
            at += got;
            count -= got;
        }
    }

    RegularFile file_;
    std::uint64_t size_;
    std::vector<std::uint8_t> window_;
    std::uint64_t start_ = 0;  // the file offset of the window's first byte
    std::size_t filled_ = 0;
};

RecordingFilePasses::RecordingFilePasses(const std::string& path, std::uint64_t leaveInFileFrom)
    : path_(path), leaveInFileFrom_(leaveInFileFrom) {
    FirstPass(nullptr);
}

RecordingFilePasses::RecordingFilePasses(const std::string& path, const FirstPassVisit& visit)
    : path_(path), leaveInFileFrom_(kLeftInFileBytes) {
    FirstPass(&visit);
}

RecordingFilePasses::RecordingFilePasses(const std::string& path, FirstPassFacts given, std::uint64_t leaveInFileFrom)
    : path_(path), stamp_(given.stamp), leaveInFileFrom_(leaveInFileFrom), head_(std::move(given.head)),
      aliases_(std::move(given.aliases)), calls_(given.calls) {
    CheckStamp(0);
    window_ = std::make_unique<FileWindow>(path_, head_.fileBytes);
}

void RecordingFilePasses::FirstPass(const FirstPassVisit* visit) {
    stamp_ = StampOf(path_);
    const std::uint64_t size = RegularFile(path_, "recording").Size();
    window_ = std::make_unique<FileWindow>(path_, size);
    // What this pass keeps is the aliases and the count: big byte fields stay in the file.
    RecordingReader reader(*window_, kLeftInFileBytes);
    for (RecordedCall call; reader.Next(call);) {
        if (visit == nullptr || visitFailed_) continue;
        try {
            (*visit)(size, call);
        } catch (...) {
            visitFailed_ = std::current_exception();
        }
    }
    head_ = reader.Head();
    aliases_ = reader.AliasesSeen();
    calls_ = reader.CallsRead();
    CheckStamp(head_.cutAt.value_or(head_.fileBytes));
    // A call read before an alias that renames its blocks was visited as it was written.
    visited_ = visit != nullptr && aliases_.empty();
    if (!visited_) visitFailed_ = nullptr;
}

bool RecordingFilePasses::FirstPassVisited() const {
    if (visitFailed_) std::rethrow_exception(visitFailed_);
    return visited_;
}

RecordingFilePasses::~RecordingFilePasses() = default;

void RecordingFilePasses::Changed(std::uint64_t at) const {
    throw MalformedRecording(at,
                             "the recording changed since zgxhost first read it (something wrote it meanwhile); "
                             "replay it again once nothing writes it");
}

void RecordingFilePasses::CheckStamp(std::uint64_t at) const {
    if (StampOf(path_) != stamp_) Changed(at);
}

void RecordingFilePasses::Begin() {
    CheckStamp(0);
    reader_.reset();
    reader_ = std::make_unique<RecordingReader>(*window_, leaveInFileFrom_);
    const Recording& head = reader_->Head();
    if (head.majorVersion != head_.majorVersion || head.minorVersion != head_.minorVersion ||
        head.slotListHash != head_.slotListHash || head.moduleVersion != head_.moduleVersion) {
        Changed(0);
    }
}

bool RecordingFilePasses::Next(RecordedCall& call) {
    if (!reader_) Begin();
    if (reader_->Next(call)) {
        if (reader_->CallsRead() > calls_) Changed(call.offset);
        if (!aliases_.empty()) ResolveAliases(call, aliases_);
        return true;
    }
    const Recording& head = reader_->Head();
    const std::uint64_t end = head.cutAt.value_or(head.fileBytes);
    if (reader_->CallsRead() != calls_ || head.ended != head_.ended || head.cutAt != head_.cutAt ||
        reader_->AliasesSeen().size() != aliases_.size()) {
        Changed(end);
    }
    CheckStamp(end);
    return false;
}

void RecordingFilePasses::CopyRange(const FileRange& range, std::uint64_t from, std::uint8_t* into, std::size_t count) {
    if (from > range.length || count > range.length - from) {
        throw ToolError("zgxhost asked for bytes past a range of the recording");
    }
    if (!ranges_) ranges_ = std::make_unique<FileWindow>(path_, window_->Size());
    if (count != 0) ranges_->Read(range.at + from, into, count);
}

Recording ReadRecordingFile(const std::string& path) {
    RecordingFilePasses passes(path);
    Recording recording = passes.Head();
    recording.calls.reserve(passes.CallCount());
    passes.Begin();
    for (RecordedCall call; passes.Next(call);) recording.calls.push_back(std::move(call));
    return recording;
}

}  // namespace tolm::zgxhost
