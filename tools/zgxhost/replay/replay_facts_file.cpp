/*
 * Turns the facts of a first reading into one checked block of bytes, passes it to another process
 * through a file, and turns it back. On the writing side FactsFile picks the names and Hand writes
 * what FactsBytes builds; on the reading side AwaitFacts waits for the name to appear and
 * ReadFacts checks mark, length and digest before TakeFacts parses the payload. Nothing in the
 * payload names its fields, so PutFacts and TakeFacts must go through the same fields in the same
 * order and widths. A change to one needs the same change to the other.
 */
#include "tools/zgxhost/replay/replay_facts_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

#include "tools/zgxhost/child/temporary_file.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/file_bytes.h"
#include "tools/zgxhost/system/file_identity.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {
namespace {

// The file: this mark, the payload's length, the payload, and its FNV-1a digest, all
// little-endian. The payload's first byte says whether facts follow.
constexpr char kMark[8] = {'z', 'g', 'x', 'f', 'a', 'c', 't', '1'};

// The product is meant to wrap at 64 bits. No bytes at all give the starting value, not 0.
std::uint64_t Digest(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t digest = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < count; ++i) digest = (digest ^ bytes[i]) * 0x100000001b3u;
    return digest;
}

class FactsWriter {
public:
    // The argument's type alone decides how many bytes are written, so changing a field's type
    // changes the file. Sizes are cast to 64 bits by the callers, which keeps the layout the same
    // for 32-bit and 64-bit processes.
    template <typename Number>
    void Put(Number number) {
        const auto value = static_cast<std::uint64_t>(number);
        // Lowest byte first whatever the machine's own order: a 16-bit 0x1234 becomes 34 12.
        for (std::size_t i = 0; i < sizeof(Number); ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void Put(const Value& value) {
        Put(value.kind);
        Put(value.ordinal);
        Put(value.offset);
    }
    void Put(const std::string& text) {
        // The length goes first and no terminator follows, so text with a zero byte in it
        // survives.
        Put(static_cast<std::uint64_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    std::vector<std::uint8_t> bytes;
};

// A cursor over bytes that it does not own. It keeps the path by reference as well, so both must
// outlive it. Every read checks the room left before it touches a byte, and a failed check throws
// through Damaged.
class FactsReader {
public:
    FactsReader(const std::uint8_t* bytes, std::size_t count, const std::string& path)
        : at_(bytes), end_(bytes + count), path_(path) {}

    template <typename Number>
    Number Take() {
        Need(sizeof(Number));
        std::uint64_t value = 0;
        // Widened before the shift, since a byte promoted to int could not be shifted by 32 or
        // more.
        for (std::size_t i = 0; i < sizeof(Number); ++i) value |= std::uint64_t{at_[i]} << (8 * i);
        at_ += sizeof(Number);
        return static_cast<Number>(value);
    }
    bool TakeFlag() {
        const auto flag = Take<std::uint8_t>();
        // Any other value shows that reader and writer are out of step, so it is refused instead
        // of being taken for true.
        if (flag > 1) Damaged("a flag that is neither 0 nor 1");
        return flag == 1;
    }
    Value TakeValue() {
        Value value{};
        value.kind = Take<std::uint32_t>();
        value.ordinal = Take<std::uint32_t>();
        value.offset = Take<std::uint32_t>();
        return value;
    }
    std::string TakeText() {
        const std::size_t length = Count(1);
        std::string text(reinterpret_cast<const char*>(at_), length);
        at_ += length;
        return text;
    }
    // A count of items of `itemBytes` each that the bytes left can hold.
    std::size_t Count(std::size_t itemBytes) {
        const auto count = Take<std::uint64_t>();
        // Divided, not multiplied, so that a huge count cannot overflow the check. With 50 bytes
        // left and items of 20, a count of 2 passes and 3 is refused. This also bounds the loops
        // and the text that rely on the count.
        if (count > static_cast<std::uint64_t>(end_ - at_) / itemBytes) Damaged("a count past its end");
        return static_cast<std::size_t>(count);
    }
    void End() const {
        if (at_ != end_) Damaged("bytes after the facts");
    }
    [[noreturn]] void Damaged(const std::string& what) const {
        throw ToolError("the replay's facts file '" + path_ + "' is damaged (" + what +
                        "): zgxhost's own fault; replay again, and report it if it happens again");
    }

private:
    void Need(std::size_t count) const {
        if (static_cast<std::size_t>(end_ - at_) < count) Damaged("it ends early");
    }

    const std::uint8_t* at_;
    const std::uint8_t* end_;
    const std::string& path_;
};

void PutFacts(FactsWriter& out, const HandedFacts& handed) {
    const FirstPassFacts& first = handed.first;
    out.Put(std::uint8_t{first.stamp.has_value()});
    // Written even when there is no stamp, as zeros or defaults behind a 0 flag, so that the
    // fields after it keep their places. The cut position below is handled the same way.
    const FileStamp stamp = first.stamp.value_or(FileStamp{});
    out.Put(stamp.identity);
    out.Put(stamp.size);
    out.Put(stamp.written);
    const Recording& head = first.head;
    out.Put(head.majorVersion);
    out.Put(head.minorVersion);
    out.Put(head.slotListHash);
    out.Put(head.processId);
    out.Put(head.moduleVersion);
    out.Put(head.fileBytes);
    out.Put(std::uint8_t{head.ended});
    out.Put(std::uint8_t{head.cutAt.has_value()});
    out.Put(head.cutAt.value_or(0));
    out.Put(static_cast<std::uint64_t>(first.calls));
    out.Put(static_cast<std::uint64_t>(first.aliases.size()));
    // Each entry takes 20 bytes, 8 for the key and 12 for the value, which is the item size that
    // TakeFacts gives to Count.
    for (const auto& [key, value] : first.aliases) {
        out.Put(key);
        out.Put(value);
    }
    const ReplayFacts& facts = handed.facts;
    out.Put(facts.fileBytes);
    out.Put(static_cast<std::uint64_t>(facts.hostBlockSizes.size()));
    for (const auto& [key, size] : facts.hostBlockSizes) {
        out.Put(key);
        out.Put(static_cast<std::uint64_t>(size));
    }
    out.Put(static_cast<std::uint64_t>(facts.allocated.size()));
    for (const std::uint64_t key : facts.allocated) out.Put(key);
    // Of the ordinals, a later pass needs only how many of each kind there were.
    for (const ReplayFacts::Ordinals& ordinals : facts.ordinals) {
        out.Put(static_cast<std::uint64_t>(ordinals.seen.Count()));
    }
}

HandedFacts TakeFacts(FactsReader& in) {
    HandedFacts handed;
    FirstPassFacts& first = handed.first;
    const bool stamped = in.TakeFlag();
    FileStamp stamp;
    stamp.identity = in.Take<std::uint64_t>();
    stamp.size = in.Take<std::uint64_t>();
    stamp.written = in.Take<std::int64_t>();
    // The three fields were read either way, to move past them; the flag decides only whether they
    // are kept.
    if (stamped) first.stamp = stamp;
    Recording& head = first.head;
    head.majorVersion = in.Take<std::uint16_t>();
    head.minorVersion = in.Take<std::uint16_t>();
    head.slotListHash = in.Take<std::uint32_t>();
    head.processId = in.Take<std::uint32_t>();
    head.moduleVersion = in.TakeText();
    head.fileBytes = in.Take<std::uint64_t>();
    head.ended = in.TakeFlag();
    const bool cut = in.TakeFlag();
    const auto cutAt = in.Take<std::uint64_t>();
    if (cut) head.cutAt = cutAt;
    const auto calls = in.Take<std::uint64_t>();
    // A call takes at least a byte of the recording, so a greater number cannot be true.
    if (calls > head.fileBytes) in.Damaged("more calls than the recording has bytes");
    first.calls = static_cast<std::size_t>(calls);
    for (std::size_t count = in.Count(20); count != 0; --count) {
        const auto key = in.Take<std::uint64_t>();
        // Entries come in the order the writer walked them, so the end is the likely place for
        // each. A wrong hint would cost time, not correctness.
        first.aliases.emplace_hint(first.aliases.end(), key, in.TakeValue());
    }
    ReplayFacts& facts = handed.facts;
    facts.fileBytes = in.Take<std::uint64_t>();
    // The limits below are worked out from this size, so it has to agree with the one in the head
    // first.
    if (facts.fileBytes != head.fileBytes) in.Damaged("two sizes of the recording");
    for (std::size_t count = in.Count(16); count != 0; --count) {
        const auto key = in.Take<std::uint64_t>();
        const auto size = in.Take<std::uint64_t>();
        // Checked while still 64 bits wide, before the cast to std::size_t could cut it down in a
        // 32-bit process.
        if (size > HostMemoryBound(facts.fileBytes)) in.Damaged("a host block past what the replay makes");
        facts.hostBlockSizes.emplace_hint(facts.hostBlockSizes.end(), key, static_cast<std::size_t>(size));
    }
    for (std::size_t count = in.Count(8); count != 0; --count) {
        facts.allocated.insert(facts.allocated.end(), in.Take<std::uint64_t>());
    }
    // A recording names each ordinal of a kind from 1 up, each in bytes of its own.
    for (ReplayFacts::Ordinals& ordinals : facts.ordinals) {
        const auto seen = in.Take<std::uint64_t>();
        if (seen > facts.fileBytes || seen > UINT32_MAX) in.Damaged("more identities than the recording has bytes");
        // Counted in 64 bits: a count of UINT32_MAX would never end a 32-bit one.
        for (std::uint64_t ordinal = 1; ordinal <= seen; ++ordinal) {
            // Rebuilds the set from its count alone: a count of 3 puts in 1, 2 and 3.
            ordinals.seen.Insert(static_cast<std::uint32_t>(ordinal));
        }
    }
    // Bytes left over would mean that the writer put more than was read here.
    in.End();
    return handed;
}

}  // namespace

// With no facts the payload is a single 0 byte, and the file is 25 bytes: 8 of mark, 8 of length,
// 1 of payload and 8 of digest.
std::vector<std::uint8_t> FactsBytes(const HandedFacts* facts) {
    FactsWriter payload;
    payload.Put(std::uint8_t{facts != nullptr});
    if (facts != nullptr) PutFacts(payload, *facts);
    FactsWriter file;
    file.bytes.assign(std::begin(kMark), std::end(kMark));
    file.Put(static_cast<std::uint64_t>(payload.bytes.size()));
    file.bytes.insert(file.bytes.end(), payload.bytes.begin(), payload.bytes.end());
    // Covers the payload only; the mark and the length are checked on their own by ReadFacts.
    file.Put(Digest(payload.bytes.data(), payload.bytes.size()));
    // A member of a local object is not moved by a plain return, so the move is spelled out to
    // save copying the bytes.
    return std::move(file.bytes);
}

std::optional<HandedFacts> ReadFacts(const std::string& text, const std::string& path) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    FactsReader frame(bytes, text.size(), path);
    // The size comes first, so that memcmp never reads past the end of a short file.
    if (text.size() < sizeof kMark || std::memcmp(bytes, kMark, sizeof kMark) != 0) {
        frame.Damaged("not a facts file of this zgxhost");
    }
    FactsReader framed(bytes + sizeof kMark, text.size() - sizeof kMark, path);
    // Takes the 8 bytes of length and refuses one greater than what follows, which keeps the
    // pointer sums below inside the text. In the 25-byte file 17 bytes follow the mark, 9 are left
    // after the length, and the length is 1.
    const std::size_t length = framed.Count(1);
    const std::uint8_t* payload = bytes + sizeof kMark + 8;
    FactsReader digest(payload + length, text.size() - sizeof kMark - 8 - length, path);
    // Compared before anything in the payload is parsed. The End after it refuses bytes behind the
    // digest.
    if (digest.Take<std::uint64_t>() != Digest(payload, length)) frame.Damaged("its digest does not match");
    digest.End();
    FactsReader in(payload, length, path);
    if (!in.TakeFlag()) {
        in.End();
        return std::nullopt;
    }
    return TakeFacts(in);
}

// path_ is built from reserved_, so reserved_ must stay declared before it in the class.
FactsFile::FactsFile() : reserved_(TemporaryFilePath("for the replay's facts")), path_(reserved_ + ".facts") {}

// The file goes with this object, so it has to live until the processes that were given the path
// have read it.
FactsFile::~FactsFile() {
    try {
        // Does nothing if facts were handed already. Otherwise it tells a waiting process at once
        // that none will come, and a failure to do so is dropped, since a destructor must not
        // throw.
        Hand(nullptr);
    } catch (const std::exception&) {
        // A process still waiting ends at its time limit.
    }
    RemoveTemporaryFile(path_);
    RemoveTemporaryFile(reserved_);
}

void FactsFile::Hand(const HandedFacts* facts) {
    if (handed_) return;
    const std::vector<std::uint8_t> bytes = FactsBytes(facts);
    // Written beside, then named: the process never sees part of it.
    const std::string written = reserved_ + ".part";
    std::FILE* file = OpenFile(written, "wb");
    bool whole = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closed even after a short write, and its result counts: buffered bytes may fail to reach the
    // disk only now.
    if (file != nullptr) whole = std::fclose(file) == 0 && whole;
    // A file that is not whole is never renamed, because the || stops before RenameFile.
    if (!whole || !RenameFile(written, path_)) {
        std::remove(written.c_str());
        throw ToolError("cannot write the replay's facts file '" + path_ + "': " + std::strerror(errno) +
                        "; free some room in the temporary folder");
    }
    // Set only after the rename, so a Hand that threw may be tried again, as the destructor does.
    handed_ = true;
}

std::optional<HandedFacts> AwaitFacts(const std::string& path, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Looked for before the clock is checked, so a file that is already there is taken even with a
    // limit of zero. Seeing the name is enough, as the file gets it only when complete.
    while (!StampOf(path)) {
        if (std::chrono::steady_clock::now() > until) {
            throw ToolError("zgxhost's reading of the recording handed the replay process no facts in " +
                            std::to_string(limit.count() / 1000) + " s ('" + path + "'); replay again");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::string bytes;
    try {
        bytes = ReadRegularFile(path, "replay's facts file");
    } catch (const InputError& error) {
        throw ToolError(error.what());  // a file of zgxhost's own
    }
    return ReadFacts(bytes, path);
}

}  // namespace tolm::zgxhost
