#include "tools/zgxhost/recording/recording_file.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/leb128.h"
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

RecordingFilePasses::RecordingFilePasses(const std::string& path, PartedVisit& visit, std::uint64_t splitFrom)
    : path_(path), leaveInFileFrom_(kLeftInFileBytes) {
    FirstPass(visit, splitFrom);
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
    Found(reader, visit != nullptr);
}

void RecordingFilePasses::Found(const RecordingReader& reader, bool visiting) {
    head_ = reader.Head();
    aliases_ = reader.AliasesSeen();
    calls_ = reader.CallsRead();
    CheckStamp(head_.cutAt.value_or(head_.fileBytes));
    // A call read before an alias that renames its blocks was visited as it was written.
    visited_ = visiting && aliases_.empty();
    if (!visited_) visitFailed_ = nullptr;
}

namespace {

// Where, from `guess` on, the frames of compact call records follow each other for
// kChainedRecords records (or to the file's end): the place of the last of them, a place to
// begin a part of the file at. Bytes inside a record may look like a few frames, but a chain of
// them falls into step with the records' own within a few; it is only a guess all the same: a
// part is taken only where the part before it ends there.
std::optional<std::uint64_t> CallFramesFrom(RegularFile& file, std::uint64_t size, std::uint64_t guess) {
    constexpr std::size_t kSearchedBytes = std::size_t{1} << 16;
    constexpr std::size_t kHeldBytes = kSearchedBytes + (std::size_t{1} << 14);
    constexpr unsigned kChainedRecords = 32;
    std::vector<std::uint8_t> around(static_cast<std::size_t>(std::min<std::uint64_t>(kHeldBytes, size - guess)));
    file.Seek(guess);
    std::size_t held = 0;
    for (std::size_t got = 1; got != 0 && held < around.size(); held += got) {
        got = file.Read(reinterpret_cast<char*>(around.data() + held), around.size() - held);
    }
    for (std::size_t from = 0; from < std::min(kSearchedBytes, held); ++from) {
        std::size_t at = from;
        std::size_t last = from;
        unsigned chained = 0;
        while (chained < kChainedRecords && at < held && around[at] == static_cast<std::uint8_t>(recording::RecordKind::Call)) {
            std::uint64_t length = 0;
            std::size_t frame = 1;
            bool framed = false;
            while (!framed && frame <= recording::kLongestLeb128 && at + frame < held) {
                const std::uint8_t byte = around[at + frame];
                length |= std::uint64_t{byte & 0x7Fu} << (7 * (frame - 1));
                ++frame;
                framed = (byte & 0x80) == 0;
            }
            if (!framed || length > RecordingReader::kPartRecordBytes) break;
            last = at;
            at += frame + static_cast<std::size_t>(length);
            ++chained;
            if (guess + at == size) chained = kChainedRecords;
        }
        if (chained == kChainedRecords) return guess + last;
    }
    return std::nullopt;
}

// A part of the file's calls, read and visited on a thread of its own from a place that
// CallFramesFrom found, its calls numbered from 0.
struct PassPart {
    std::uint64_t from;
    std::uint64_t to;
    std::unique_ptr<PartedVisit> visit;
    ReadingPlace end;
    bool whole = false;  // read and visited to its end without a fault
    std::thread thread;
};

// The parts' threads ended, however the pass ends.
struct PartsJoined {
    std::vector<PassPart>& parts;
    ~PartsJoined() {
        for (PassPart& part : parts) {
            if (part.thread.joinable()) part.thread.join();
        }
    }
};

}  // namespace

void RecordingFilePasses::FirstPass(PartedVisit& visit, std::uint64_t splitFrom) {
    // The number of parts, the first of them read on this thread.
    constexpr unsigned kParts = 3;
    stamp_ = StampOf(path_);
    const std::uint64_t size = RegularFile(path_, "recording").Size();
    window_ = std::make_unique<FileWindow>(path_, size);
    RecordingReader start(*window_, kLeftInFileBytes);
    const Recording head = start.Head();
    ReadingPlace place = start.Place();
    std::vector<PassPart> parts;
    const PartsJoined joined{parts};
    if (size >= splitFrom && head.majorVersion >= recording::kFirstCompactMajorVersion) {
        RegularFile searched(path_, "recording");
        for (unsigned k = 1; k < kParts; ++k) {
            const std::uint64_t after = parts.empty() ? place.at : parts.back().from + 1;
            const std::uint64_t guess = std::max(after, size / kParts * k);
            if (guess >= size) break;
            const std::optional<std::uint64_t> from = CallFramesFrom(searched, size, guess);
            if (!from) continue;
            std::unique_ptr<PartedVisit> partVisit = visit.Part();
            if (!partVisit) break;
            if (!parts.empty()) parts.back().to = *from;
            parts.push_back({*from, size, std::move(partVisit), {}, false, {}});
        }
    }
    for (PassPart& part : parts) {
        const auto read = [this, &part, &head, size] {
            try {
                FileWindow window(path_, size);
                RecordingReader reader(window, kLeftInFileBytes, head, ReadingPlace{part.from, 0, 0, {}}, part.to);
                for (RecordedCall call; reader.Next(call);) part.visit->Visit(size, call);
                part.end = reader.Place();
                part.whole = true;
            } catch (...) {
                // Read again after the parts before it, where its fault is found in its turn.
            }
        };
        try {
            part.thread = std::thread(read);
        } catch (const std::system_error&) {
            // No thread for it: read after the parts before it.
        }
    }
    const auto visitAll = [&](RecordingReader& reader) {
        for (RecordedCall call; reader.Next(call);) {
            if (visitFailed_) continue;
            try {
                visit.Visit(size, call);
            } catch (...) {
                visitFailed_ = std::current_exception();
            }
        }
    };
    if (!parts.empty()) {
        RecordingReader first(*window_, kLeftInFileBytes, head, std::move(place), parts.front().from);
        visitAll(first);
        place = first.Place();
        for (PassPart& part : parts) {
            if (part.thread.joinable()) part.thread.join();
            // A part taken where it began, at a record, where the reading before it ended.
            if (!part.whole || part.from != place.at || part.end.sequence > UINT32_MAX - place.sequence) break;
            if (!visitFailed_ && !visit.Join(*part.visit, place.sequence)) break;
            place.at = part.end.at;
            place.sequence += part.end.sequence;
            place.callsRead += part.end.callsRead;
            for (const auto& [key, value] : part.end.aliases) place.aliases[key] = value;
        }
    }
    RecordingReader rest(*window_, kLeftInFileBytes, head, std::move(place));
    visitAll(rest);
    Found(rest, true);
}

bool RecordingFilePasses::FirstPassVisited() const {
    if (visitFailed_) std::rethrow_exception(visitFailed_);
    return visited_;
}

RecordingFilePasses::~RecordingFilePasses() = default;

namespace {

[[noreturn]] void ChangedSinceFirstRead(std::uint64_t at) {
    throw MalformedRecording(at,
                             "the recording changed since zgxhost first read it (something wrote it meanwhile); "
                             "replay it again once nothing writes it");
}

}  // namespace

void RecordingFilePasses::Changed(std::uint64_t at) const { ChangedSinceFirstRead(at); }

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

void ReadCallsFrom(const std::string& path, const FirstPassFacts& first, ReadingPlace place,
                   const std::function<bool(const RecordedCall&)>& visit) {
    if (StampOf(path) != first.stamp) ChangedSinceFirstRead(place.at);
    FileWindow window(path, first.head.fileBytes);
    RecordingReader reader(window, kLeftInFileBytes, first.head, std::move(place));
    for (RecordedCall call; reader.Next(call);) {
        if (!visit(call)) return;
    }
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
