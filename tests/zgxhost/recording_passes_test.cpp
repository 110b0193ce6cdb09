// The recording read as it is replayed: in passes over its file, a call at a time, its big
// byte fields left in the file, against a reader of the whole bytes; what a pass keeps does not
// grow with a recording that repeats itself; a file that changes between passes is refused,
// also by passes that start from a first pass handed over in the replay's facts file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/leb128.h"
#include "host/recording_format.h"
#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/recording_parser.h"
#include "tools/zgxhost/replay/host_call_index.h"
#include "tools/zgxhost/replay/replay_checks.h"
#include "tools/zgxhost/replay/replay_facts_file.h"
#include "tools/zgxhost/replay/replay_process.h"
#include "tools/zgxhost/replay/slot_caller.h"
#include "tools/zgxhost/recording/value_text.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

constexpr std::uint16_t kFourWordsSlot = 155;  // takes four plain words, answers a number

class Bytes {
public:
    void Word(std::uint32_t word) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    void Put(ValueKind kind, std::uint32_t ordinal, std::uint32_t offset = 0) {
        Word(static_cast<std::uint32_t>(kind));
        Word(ordinal);
        Word(offset);
    }
    // A record or an item: its frame, then what `fill` puts.
    template <typename Fill>
    void Framed(std::uint32_t kind, Fill fill) {
        Word(kind);
        const std::size_t lengthAt = bytes.size();
        Word(0);
        fill();
        const auto length = static_cast<std::uint32_t>(bytes.size() - lengthAt - 4);
        for (int i = 0; i < 4; ++i) bytes[lengthAt + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    std::vector<std::uint8_t> bytes;
};

// The mark and a header of format 1.1, whose frames the reader reads as it reads 2.0's but for
// the fields' encoding.
Bytes RecordingOf11() {
    Bytes out;
    out.bytes.assign(std::begin(kMagic), std::end(kMagic));
    out.Framed(static_cast<std::uint32_t>(RecordKind::Header), [&] {
        out.Word(1 | std::uint32_t{1} << 16);
        out.Word(SlotListHash());
        out.Word(1234);
        out.Word(5);
        for (char c : std::string("1.0.0")) out.bytes.push_back(static_cast<std::uint8_t>(c));
    });
    return out;
}

// A host's session: the driver made, then `frames` calls that each read `readBytes` of one
// host block and answer a number; ended unless cut.
std::vector<std::uint8_t> Session(std::uint32_t frames, std::uint32_t readBytes, bool ended = true,
                                  std::vector<std::size_t>* = nullptr) {
    Bytes out = RecordingOf11();
    std::uint32_t sequence = 0;
    auto call = [&](Interface where, std::uint16_t slot, auto items) {
        out.Framed(static_cast<std::uint32_t>(RecordKind::Call), [&] {
            out.Word(++sequence);
            out.bytes.push_back(static_cast<std::uint8_t>(where));
            out.bytes.push_back(0);
            out.bytes.push_back(static_cast<std::uint8_t>(slot));
            out.bytes.push_back(static_cast<std::uint8_t>(slot >> 8));
            if (where == Interface::Export) {
                out.Put(ValueKind::Null, 0);
            } else {
                out.Put(ValueKind::Driver, 1);
            }
            items();
        });
    };
    call(Interface::Export, 0,
         [&] { out.Framed(static_cast<std::uint32_t>(ItemKind::Result), [&] { out.Put(ValueKind::Driver, 1); }); });
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        call(Interface::Driver, kFourWordsSlot, [&] {
            for (std::uint32_t i = 0; i < 4; ++i) {
                out.Framed(static_cast<std::uint32_t>(ItemKind::Argument),
                           [&] { out.Put(ValueKind::Number, frame + i); });
            }
            out.Framed(static_cast<std::uint32_t>(ItemKind::Read), [&] {
                out.Put(ValueKind::HostBlock, 1);
                out.Word(readBytes);
                for (std::uint32_t i = 0; i < readBytes; ++i) out.bytes.push_back(static_cast<std::uint8_t>(frame + i));
            });
            out.Framed(static_cast<std::uint32_t>(ItemKind::Result), [&] { out.Put(ValueKind::Number, frame); });
        });
    }
    if (ended) {
        out.Framed(static_cast<std::uint32_t>(RecordKind::End), [&] { out.Word(sequence); });
    } else {
        out.bytes.resize(out.bytes.size() - 3);  // a last record cut short
    }
    return out.bytes;
}

class CompactBytes {
public:
    void Leb(std::uint32_t number) {
        std::uint8_t leb[kLongestLeb128];
        bytes.insert(bytes.end(), leb, PutLeb128(leb, number));
    }
    void Put(ValueKind kind, std::uint32_t ordinal, std::uint32_t offset = 0) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) | (offset != 0 ? kValueHasOffset : 0)));
        if (kind != ValueKind::Null) Leb(ordinal);
        if (offset != 0) Leb(offset);
    }
    // A record or an item after its compact frame; `fill` writes into `body`, whose places
    // count from the frame's end.
    template <typename Fill>
    std::size_t Framed(std::uint8_t kind, Fill fill) {
        CompactBytes body;
        fill(body);
        bytes.push_back(kind);
        Leb(static_cast<std::uint32_t>(body.bytes.size()));
        const std::size_t bodyAt = bytes.size();
        bytes.insert(bytes.end(), body.bytes.begin(), body.bytes.end());
        return bodyAt;
    }
    std::vector<std::uint8_t> bytes;
};

// A 2.0 recording's header, as the 1.x frame keeps it, for compact records to follow.
CompactBytes CompactHead() {
    Bytes head;
    head.bytes.assign(std::begin(kMagic), std::end(kMagic));
    head.Framed(static_cast<std::uint32_t>(RecordKind::Header), [&] {
        head.Word(kFirstCompactMajorVersion);
        head.Word(SlotListHash());
        head.Word(1234);
        head.Word(5);
        for (char c : std::string("1.0.0")) head.bytes.push_back(static_cast<std::uint8_t>(c));
    });
    CompactBytes out;
    out.bytes = head.bytes;
    return out;
}

// The session above in format 2.0, its frames compact. `recordEnds`, when given, takes where each
// call record ends; the call of frame `aliasAt` says that host block 2 lies in host block 1.
std::vector<std::uint8_t> CompactSessionAliasing(std::uint32_t frames, std::uint32_t readBytes, bool ended,
                                                 std::vector<std::size_t>* recordEnds, std::uint32_t aliasAt) {
    CompactBytes out = CompactHead();
    auto call = [&](Interface where, std::uint16_t slot, auto items) {
        out.Framed(static_cast<std::uint8_t>(RecordKind::Call), [&](CompactBytes& body) {
            body.Leb(1);
            body.bytes.push_back(static_cast<std::uint8_t>(where));
            body.Leb(slot);
            if (where == Interface::Export) {
                body.Put(ValueKind::Null, 0);
            } else {
                body.Put(ValueKind::Driver, 1);
            }
            items(body);
        });
        if (recordEnds != nullptr) recordEnds->push_back(out.bytes.size());
    };
    const auto item = [](CompactBytes& body, ItemKind kind, auto fill) {
        body.Framed(static_cast<std::uint8_t>(kind), fill);
    };
    call(Interface::Export, 0, [&](CompactBytes& body) {
        item(body, ItemKind::Result, [](CompactBytes& result) { result.Put(ValueKind::Driver, 1); });
    });
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        call(Interface::Driver, kFourWordsSlot, [&](CompactBytes& body) {
            for (std::uint32_t i = 0; i < 4; ++i) {
                item(body, ItemKind::Argument, [&](CompactBytes& argument) { argument.Put(ValueKind::Number, frame + i); });
            }
            item(body, ItemKind::Read, [&](CompactBytes& read) {
                read.Put(ValueKind::HostBlock, 1);
                read.Leb(readBytes);
                for (std::uint32_t i = 0; i < readBytes; ++i) read.bytes.push_back(static_cast<std::uint8_t>(frame + i));
            });
            if (frame == aliasAt) {
                item(body, ItemKind::Alias, [](CompactBytes& alias) {
                    alias.Put(ValueKind::HostBlock, 2);
                    alias.Put(ValueKind::HostBlock, 1, 8);
                });
            }
            item(body, ItemKind::Result, [&](CompactBytes& result) { result.Put(ValueKind::Number, frame); });
        });
    }
    if (ended) {
        out.Framed(static_cast<std::uint8_t>(RecordKind::End), [&](CompactBytes& body) { body.Leb(frames + 1); });
    } else {
        out.bytes.resize(out.bytes.size() - 3);  // a last record cut short
    }
    return out.bytes;
}

std::vector<std::uint8_t> CompactSession(std::uint32_t frames, std::uint32_t readBytes, bool ended = true,
                                         std::vector<std::size_t>* recordEnds = nullptr) {
    return CompactSessionAliasing(frames, readBytes, ended, recordEnds, UINT32_MAX);
}

class RecordingFile {
public:
    explicit RecordingFile(const std::vector<std::uint8_t>& bytes) {
        // Each test of its own file: CTest runs them side by side.
        const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test.test_suite_name()) + "-" + test.name();
        std::replace(name.begin(), name.end(), '/', '-');
        path_ = testing::TempDir() + "passes-" + name + ".tolmrec";
        Write(bytes);
    }
    ~RecordingFile() { std::remove(path_.c_str()); }
    void Write(const std::vector<std::uint8_t>& bytes) const {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

bool SameCall(const RecordedCall& a, const RecordedCall& b) {
    auto same = [](const Value& x, const Value& y) {
        return x.kind == y.kind && x.ordinal == y.ordinal && x.offset == y.offset;
    };
    if (a.offset != b.offset || a.sequence != b.sequence || a.slot != b.slot || !same(a.target, b.target) ||
        a.arguments.size() != b.arguments.size() || a.reads.size() != b.reads.size() ||
        a.result.has_value() != b.result.has_value() || a.argumentsAt != b.argumentsAt) {
        return false;
    }
    for (std::size_t i = 0; i < a.reads.size(); ++i) {
        if (!same(a.reads[i].where, b.reads[i].where) || a.reads[i].bytes != b.reads[i].bytes ||
            a.reads[i].at != b.reads[i].at) {
            return false;
        }
    }
    return !a.result || same(*a.result, *b.result);
}

// Records that cross the file's windows, records bigger than a window, and a cut end, in both
// framings: a 2.0 record that lies in the window is read in place there, one that crosses its
// edge once the window has moved on.
struct ReadRow {
    const char* what;
    std::uint32_t frames;
    std::uint32_t readBytes;
    bool ended;
    bool compact = false;
};

void PrintTo(const ReadRow& row, std::ostream* out) { *out << row.what; }

class ReadInPasses : public testing::TestWithParam<ReadRow> {};

TEST_P(ReadInPasses, AsTheWholeBytesRead) {
    const ReadRow& row = GetParam();
    const std::vector<std::uint8_t> bytes =
        (row.compact ? CompactSession : Session)(row.frames, row.readBytes, row.ended, nullptr);
    const RecordingFile file(bytes);
    const Recording whole = ParseRecording(bytes);
    // A replay's passes: the big reads left in the file, and copied from there.
    RecordingFilePasses passes(file.Path(), kLeftInFileBytes);
    EXPECT_EQ(passes.CallCount(), whole.calls.size());
    EXPECT_EQ(passes.Head().ended, whole.ended);
    EXPECT_EQ(passes.Head().cutAt, whole.cutAt);
    std::size_t ranges = 0;
    for (int pass = 0; pass < 2; ++pass) {
        passes.Begin();
        std::size_t i = 0;
        for (RecordedCall call; passes.Next(call); ++i) {
            ASSERT_LT(i, whole.calls.size());
            for (RecordedBytes& read : call.reads) {
                if (!read.inFile) continue;
                ++ranges;
                read.bytes.resize(read.inFile->length);
                passes.CopyRange(*read.inFile, 0, read.bytes.data(), read.bytes.size());
            }
            EXPECT_TRUE(SameCall(call, whole.calls[i])) << "call " << i << " of pass " << pass;
        }
        EXPECT_EQ(i, whole.calls.size());
    }
    EXPECT_EQ(ranges != 0, GetParam().readBytes >= kLeftInFileBytes);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ReadInPasses,
                         testing::Values(ReadRow{"records across windows", 2000, 3001, true},
                                         ReadRow{"records longer than a window", 3, 3 << 20, true},
                                         ReadRow{"a last record cut short", 50, 100, false},
                                         ReadRow{"2.0 records across windows", 2000, 3001, true, true},
                                         ReadRow{"2.0 small records across windows", 150000, 3, true, true},
                                         ReadRow{"2.0 records longer than a window", 3, 3 << 20, true, true},
                                         ReadRow{"a last 2.0 record cut short", 50, 100, false, true}));

// A 2.0 call's numbers read as they were written, at each length of their LEB128 and as the
// last field of the record.
TEST(CompactNumbers, ReadAsWritten) {
    const std::vector<std::uint32_t> numbers = {0, 1, 127, 128, 255, 16383, 16384, 2097151, 2097152, 0x3F800000,
                                                0xFFFFFFFF};
    CompactBytes out = CompactHead();
    for (const std::uint32_t number : numbers) {
        out.Framed(static_cast<std::uint8_t>(RecordKind::Call), [&](CompactBytes& call) {
            call.Leb(1);
            call.bytes.push_back(static_cast<std::uint8_t>(Interface::Driver));
            call.Leb(kFourWordsSlot);
            call.Put(ValueKind::Driver, 1);
            for (std::uint32_t i = 0; i < 4; ++i) {
                call.Framed(static_cast<std::uint8_t>(ItemKind::Argument),
                            [&](CompactBytes& argument) { argument.Put(ValueKind::Number, number); });
            }
            call.Framed(static_cast<std::uint8_t>(ItemKind::Result),
                        [&](CompactBytes& result) { result.Put(ValueKind::HostBlock, 1, number == 0 ? 1 : number); });
        });
    }
    const Recording recording = ParseRecording(out.bytes);
    ASSERT_EQ(recording.calls.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const RecordedCall& call = recording.calls[i];
        EXPECT_EQ(call.slot, kFourWordsSlot);
        EXPECT_EQ(call.sequence, i + 1);
        ASSERT_EQ(call.arguments.size(), 4u);
        EXPECT_EQ(call.arguments[3].ordinal, numbers[i]);
        ASSERT_TRUE(call.result);
        EXPECT_EQ(call.result->offset, numbers[i] == 0 ? 1 : numbers[i]);
    }
}

// A 2.0 record read in place is refused where the whole bytes refuse it, the bytes that follow
// it in the window never taken for its own: a number that goes on past its record, an item that
// runs past it; in the window and across its edge.
struct SmallDamageRow {
    const char* what;
    bool acrossTheWindowsEdge;
    // Damages the call record that ends at `end`, whose last item is its result, a number;
    // returns the offset of the refusal.
    std::uint64_t (*damage)(std::vector<std::uint8_t>& bytes, std::size_t end);
    const char* words;
};

void PrintTo(const SmallDamageRow& row, std::ostream* out) { *out << row.what; }

// Where the result item starts: its number's last byte ends the record, its other bytes have
// their top bit set, and the number's tag (0) comes before them after the item's frame.
std::size_t ResultItemAt(const std::vector<std::uint8_t>& bytes, std::size_t end) {
    std::size_t tagAt = end - 2;
    while ((bytes[tagAt] & 0x80) != 0) --tagAt;
    return tagAt - 2;
}

class SmallCompactRecordDamaged : public testing::TestWithParam<SmallDamageRow> {};

TEST_P(SmallCompactRecordDamaged, IsRefusedAtItsOffset) {
    constexpr std::size_t kWindowEdge = std::size_t{1} << 20;  // where the file's first window ends
    std::vector<std::size_t> ends;
    std::vector<std::uint8_t> bytes = CompactSession(60000, 3, true, &ends);
    ASSERT_GT(bytes.size(), 2 * kWindowEdge);
    // The calls' records, from the driver's: the tenth frame's, or the one across the edge.
    std::size_t record = 10;
    if (GetParam().acrossTheWindowsEdge) {
        record = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), kWindowEdge) - ends.begin());
        ASSERT_LT(ends[record - 1], kWindowEdge);
    }
    const std::uint64_t expected = GetParam().damage(bytes, ends[record]);
    try {
        ParseRecording(bytes);
        FAIL() << "the whole bytes were read";
    } catch (const MalformedRecording& error) {
        ASSERT_EQ(error.Offset(), expected) << error.what();
        EXPECT_NE(error.Message().find(GetParam().words), std::string::npos) << error.what();
    }
    const RecordingFile file(bytes);
    try {
        RecordingFilePasses passes(file.Path(), kLeftInFileBytes);
        FAIL() << "the damaged record was read";
    } catch (const MalformedRecording& error) {
        EXPECT_EQ(error.Offset(), expected) << error.what();
        EXPECT_NE(error.Message().find(GetParam().words), std::string::npos) << error.what();
    }
}

std::uint64_t NumberPastItsRecord(std::vector<std::uint8_t>& bytes, std::size_t end) {
    bytes[end - 1] |= 0x80;
    return end;
}

std::uint64_t ItemPastItsRecord(std::vector<std::uint8_t>& bytes, std::size_t end) {
    const std::size_t itemAt = ResultItemAt(bytes, end);
    bytes[itemAt + 1] = 0x7F;
    return itemAt;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, SmallCompactRecordDamaged,
    testing::Values(SmallDamageRow{"a number past its record", false, NumberPastItsRecord, "ends before its fields do"},
                    SmallDamageRow{"a number past its record across the window's edge", true, NumberPastItsRecord,
                                   "ends before its fields do"},
                    SmallDamageRow{"an item past its record", false, ItemPastItsRecord, "runs past its call record"},
                    SmallDamageRow{"an item past its record across the window's edge", true, ItemPastItsRecord,
                                   "runs past its call record"}));

// A pass holds the call at hand, in the same room call after call, and what it keeps of the
// recording is per identity: a session ten times as long keeps as much.
TEST(RecordingPasses, KeepAsMuchForALongerSessionOfTheSameIdentities) {
    std::vector<std::size_t> kept;
    for (const std::uint32_t frames : {100u, 1000u}) {
        const RecordingFile file(Session(frames, 64));
        RecordingFilePasses passes(file.Path());
        const ReplayFacts facts = CheckReplayable(passes);
        kept.push_back(facts.hostBlockSizes.size() + facts.allocated.size() + facts.ordinals.size() +
                       facts.ordinals.at(static_cast<std::uint32_t>(ValueKind::Driver)).seen.Count() +
                       facts.ordinals.at(static_cast<std::uint32_t>(ValueKind::Driver)).highest.size());
        passes.Begin();
        RecordedCall call;
        ASSERT_TRUE(passes.Next(call));
        ASSERT_TRUE(passes.Next(call));
        const RecordedBytes* reads = call.reads.data();
        const Value* arguments = call.arguments.data();
        while (passes.Next(call)) {
            ASSERT_EQ(call.reads.data(), reads) << "call " << call.sequence;
            ASSERT_EQ(call.arguments.data(), arguments) << "call " << call.sequence;
        }
    }
    EXPECT_EQ(kept[0], kept[1]);
}

// A host block known by its address alone until a later call reads the block that holds it
// is that block, at an offset, in the calls before the alias item too: the passes learn the
// aliases on their first reading and rename on every pass after it, as the whole bytes read do.
TEST(RecordingPasses, RenameABlockInTheCallsBeforeItsAlias) {
    Bytes out = RecordingOf11();
    std::uint32_t sequence = 0;
    auto read = [&](std::uint32_t ordinal, std::uint32_t bytes, auto more) {
        out.Framed(static_cast<std::uint32_t>(RecordKind::Call), [&] {
            out.Word(++sequence);
            out.bytes.insert(out.bytes.end(), {static_cast<std::uint8_t>(Interface::Driver), 0,
                                               static_cast<std::uint8_t>(kFourWordsSlot), 0});
            out.Put(ValueKind::Driver, 1);
            for (std::uint32_t i = 0; i < 4; ++i) {
                out.Framed(static_cast<std::uint32_t>(ItemKind::Argument), [&] { out.Put(ValueKind::Number, i); });
            }
            out.Framed(static_cast<std::uint32_t>(ItemKind::Read), [&] {
                out.Put(ValueKind::HostBlock, ordinal);
                out.Word(bytes);
                out.bytes.insert(out.bytes.end(), bytes, 0x5A);
            });
            more();
            out.Framed(static_cast<std::uint32_t>(ItemKind::Result), [&] { out.Put(ValueKind::Number, 0); });
        });
    };
    // Host block 2 first, by its address; then host block 1, which holds it at +8.
    read(2, 4, [] {});
    read(1, 16, [&] {
        out.Framed(static_cast<std::uint32_t>(ItemKind::Alias), [&] {
            out.Put(ValueKind::HostBlock, 2);
            out.Put(ValueKind::HostBlock, 1, 8);
        });
    });
    out.Framed(static_cast<std::uint32_t>(RecordKind::End), [&] { out.Word(sequence); });
    const RecordingFile file(out.bytes);
    const Recording whole = ParseRecording(out.bytes);
    ASSERT_EQ(whole.calls.size(), 2u);
    EXPECT_EQ(whole.calls[0].reads.at(0).where.ordinal, 1u);
    EXPECT_EQ(whole.calls[0].reads.at(0).where.offset, 8u);
    RecordingFilePasses passes(file.Path());
    for (int pass = 0; pass < 2; ++pass) {
        passes.Begin();
        std::size_t i = 0;
        for (RecordedCall call; passes.Next(call); ++i) {
            ASSERT_LT(i, whole.calls.size());
            EXPECT_TRUE(SameCall(call, whole.calls[i])) << "call " << i << " of pass " << pass;
        }
        EXPECT_EQ(i, whole.calls.size());
    }
}

// A build's call record in format 2.0, its frames compact: a small read, a big read of the
// mesh's indices, the entries it copied, and its answer. `places` takes where each field lies.
struct BuildPlaces {
    std::size_t bigReadTagAt, bigReadCountEndAt, bigReadBytesAt, entriesAt, entriesSizeAt, entriesBytesAt, resultTagAt;
};

std::vector<std::uint8_t> CompactBuildSession(BuildPlaces& places) {
    constexpr std::uint32_t kBigRead = 3 << 20;
    constexpr std::uint32_t kEntries = 12 * 200000;
    CompactBytes out = CompactHead();
    const auto item = [](CompactBytes& call, ItemKind kind, auto fill) {
        return call.Framed(static_cast<std::uint8_t>(kind), [&](CompactBytes& body) { fill(body); });
    };
    out.Framed(static_cast<std::uint8_t>(RecordKind::Call), [&](CompactBytes& call) {
        call.Leb(1);
        call.bytes.push_back(static_cast<std::uint8_t>(Interface::Export));
        call.Leb(0);
        call.Put(ValueKind::Null, 0);
        item(call, ItemKind::Result, [](CompactBytes& body) { body.Put(ValueKind::Driver, 1); });
    });
    const std::size_t bodyAt = out.Framed(static_cast<std::uint8_t>(RecordKind::Call), [&](CompactBytes& call) {
        call.Leb(1);
        call.bytes.push_back(static_cast<std::uint8_t>(Interface::Driver));
        call.Leb(kFourWordsSlot);
        call.Put(ValueKind::Driver, 1);
        for (std::uint32_t i = 0; i < 4; ++i) {
            item(call, ItemKind::Argument, [&](CompactBytes& body) { body.Put(ValueKind::Number, i); });
        }
        item(call, ItemKind::Read, [](CompactBytes& body) {
            body.Put(ValueKind::HostBlock, 1);
            body.Leb(100);
            body.bytes.insert(body.bytes.end(), 100, 0x5A);
        });
        const std::size_t readAt = item(call, ItemKind::Read, [](CompactBytes& body) {
            body.Put(ValueKind::HostBlock, 1, 100);
            body.Leb(kBigRead);
            for (std::uint32_t i = 0; i < kBigRead; ++i) body.bytes.push_back(static_cast<std::uint8_t>(i * 7));
        });
        places.bigReadTagAt = readAt;
        places.bigReadBytesAt = readAt + 1 + 1 + 1 + Leb128Size(kBigRead);  // tag, ordinal, offset, count
        places.bigReadCountEndAt = places.bigReadBytesAt - 1;  // its top group: 3 << 20 made 1 << 20
        places.entriesAt = call.bytes.size();
        const std::size_t entriesAt = item(call, ItemKind::Entries, [](CompactBytes& body) {
            body.Put(ValueKind::HostBlock, 2);
            body.Leb(12);
            body.Leb(12);
            body.Leb(kEntries);
            for (std::uint32_t i = 0; i < kEntries; ++i) body.bytes.push_back(static_cast<std::uint8_t>(i * 13));
        });
        places.entriesSizeAt = entriesAt + 2 + 1;
        places.entriesBytesAt = entriesAt + 2 + 1 + 1 + Leb128Size(kEntries);
        places.resultTagAt = item(call, ItemKind::Result, [](CompactBytes& body) { body.Put(ValueKind::Number, 9); });
    });
    for (std::size_t* place : {&places.bigReadTagAt, &places.bigReadCountEndAt, &places.bigReadBytesAt, &places.entriesAt, &places.entriesSizeAt,
                               &places.entriesBytesAt, &places.resultTagAt}) {
        *place += bodyAt;
    }
    out.Framed(static_cast<std::uint8_t>(RecordKind::End), [](CompactBytes& body) { body.Leb(2); });
    return out.bytes;
}

// The bytes in memory, each piece that the reader takes noted.
class WatchedBytes : public RecordingBytes {
public:
    explicit WatchedBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Read(std::uint64_t at, std::uint8_t* into, std::size_t count) override {
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), count, into);
        taken.push_back({at, static_cast<std::uint32_t>(count)});
    }
    std::vector<FileRange> taken;

private:
    const std::vector<std::uint8_t>& bytes_;
};

// A replay's reader never takes a big field of a compact record from the file: it reads the
// frames and small items about them, leaves the big ones as ranges, and reads the call as the
// whole bytes say.
TEST(CompactBigRecord, LeavesItsBigFieldsUnread) {
    BuildPlaces places{};
    const std::vector<std::uint8_t> bytes = CompactBuildSession(places);
    const Recording whole = ParseRecording(bytes);
    ASSERT_EQ(whole.calls.size(), 2u);
    WatchedBytes watched(bytes);
    RecordingReader reader(watched, kLeftInFileBytes);
    RecordedCall call;
    ASSERT_TRUE(reader.Next(call));
    ASSERT_TRUE(reader.Next(call));
    const RecordedCall& build = whole.calls[1];
    ASSERT_EQ(call.reads.size(), 2u);
    ASSERT_EQ(call.entries.size(), 1u);
    EXPECT_FALSE(call.reads[0].inFile);
    EXPECT_EQ(call.reads[0].bytes, build.reads[0].bytes);
    const std::vector<std::pair<std::optional<FileRange>, const std::vector<std::uint8_t>*>> big = {
        {call.reads[1].inFile, &build.reads[1].bytes}, {call.entries[0].inFile, &build.entries[0].bytes}};
    for (const auto& [range, wholeBytes] : big) {
        ASSERT_TRUE(range);
        EXPECT_TRUE(std::equal(wholeBytes->begin(), wholeBytes->end(), bytes.begin() + static_cast<std::ptrdiff_t>(range->at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(range->at + range->length)));
        for (const FileRange& taken : watched.taken) {
            EXPECT_TRUE(taken.at + taken.length <= range->at || taken.at >= range->at + range->length)
                << taken.length << " bytes read from " << taken.at << " into the big field at " << range->at;
        }
    }
    EXPECT_EQ(call.reads[1].inFile->at, places.bigReadBytesAt);
    EXPECT_EQ(call.entries[0].inFile->at, places.entriesBytesAt);
    EXPECT_EQ(call.offset, build.offset);
    EXPECT_EQ(call.sequence, build.sequence);
    EXPECT_EQ(call.arguments.size(), 4u);
    ASSERT_TRUE(call.result);
    EXPECT_EQ(call.result->ordinal, 9u);
    EXPECT_FALSE(reader.Next(call));
    EXPECT_TRUE(reader.Head().ended);
}

// A damaged compact record of big fields is refused where the whole bytes refuse it, whether
// its frames still lead past the big fields or not.
struct CompactDamageRow {
    const char* what;
    std::size_t BuildPlaces::*place;
    std::uint8_t set;
    std::size_t BuildPlaces::*refusedAt;
    std::ptrdiff_t refusedPast;
};

void PrintTo(const CompactDamageRow& row, std::ostream* out) { *out << row.what; }

class CompactBigRecordDamaged : public testing::TestWithParam<CompactDamageRow> {};

TEST_P(CompactBigRecordDamaged, IsRefusedAtItsOffset) {
    BuildPlaces places{};
    std::vector<std::uint8_t> bytes = CompactBuildSession(places);
    bytes[places.*GetParam().place] = GetParam().set;
    const std::uint64_t expected = places.*GetParam().refusedAt + GetParam().refusedPast;
    try {
        ParseRecording(bytes);
        FAIL() << "the whole bytes were read";
    } catch (const MalformedRecording& error) {
        ASSERT_EQ(error.Offset(), expected) << error.what();
    }
    const RecordingFile file(bytes);
    try {
        RecordingFilePasses passes(file.Path(), kLeftInFileBytes);
        passes.Begin();
        for (RecordedCall call; passes.Next(call);) {}
        FAIL() << "the damaged record was read";
    } catch (const MalformedRecording& error) {
        EXPECT_EQ(error.Offset(), expected) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damages, CompactBigRecordDamaged,
    testing::Values(
        CompactDamageRow{"a value tag after the big fields", &BuildPlaces::resultTagAt, 0x40, &BuildPlaces::resultTagAt, 0},
        CompactDamageRow{"entries of a size that does not divide them", &BuildPlaces::entriesSizeAt, 7,
                         &BuildPlaces::entriesAt, 0},
        CompactDamageRow{"a big read's count short of its bytes", &BuildPlaces::bigReadCountEndAt, 0,
                         &BuildPlaces::bigReadBytesAt, std::ptrdiff_t{1} << 20},
        CompactDamageRow{"a big read's value tag with bits the format does not have", &BuildPlaces::bigReadTagAt, 0x10,
                         &BuildPlaces::bigReadTagAt, 0}));

// Whatever changed the file since the first pass, the next pass refuses it with a byte offset.
struct ChangeRow {
    const char* what;
    std::vector<std::uint8_t> (*changed)();
};

void PrintTo(const ChangeRow& row, std::ostream* out) { *out << row.what; }

class ChangedBetweenPasses : public testing::TestWithParam<ChangeRow> {};

TEST_P(ChangedBetweenPasses, IsRefused) {
    const RecordingFile file(Session(20, 16));
    RecordingFilePasses passes(file.Path());
    file.Write(GetParam().changed());
    try {
        passes.Begin();
        for (RecordedCall call; passes.Next(call);) {}
        FAIL() << "the changed recording was read";
    } catch (const MalformedRecording& error) {
        EXPECT_NE(error.Message().find("changed"), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedBetweenPasses,
                         testing::Values(ChangeRow{"more calls", [] { return Session(30, 16); }},
                                         ChangeRow{"fewer calls", [] { return Session(10, 16); }},
                                         ChangeRow{"longer reads", [] { return Session(20, 32); }},
                                         ChangeRow{"the same length, other bytes", [] {
                                                       std::vector<std::uint8_t> bytes = Session(20, 16);
                                                       bytes[bytes.size() / 2] ^= 0xff;
                                                       return bytes;
                                                   }}));

// Passes given the first pass of a file that changed since refuse it as their own would.
TEST_P(ChangedBetweenPasses, IsRefusedByPassesGivenTheFirst) {
    const RecordingFile file(Session(20, 16));
    const FirstPassFacts first = RecordingFilePasses(file.Path()).FirstPass();
    file.Write(GetParam().changed());
    try {
        RecordingFilePasses passes(file.Path(), first, kLeftInFileBytes);
        passes.Begin();
        for (RecordedCall call; passes.Next(call);) {}
        FAIL() << "the changed recording was read";
    } catch (const MalformedRecording& error) {
        EXPECT_NE(error.Message().find("changed"), std::string::npos) << error.what();
    }
}

std::vector<RecordedCall> CallsOf(CallPasses& passes) {
    std::vector<RecordedCall> calls;
    passes.Begin();
    for (RecordedCall call; passes.Next(call);) calls.push_back(std::move(call));
    return calls;
}

// What a replay process takes from the facts file is what its own first pass would have found:
// its passes read the same calls, and its checks hold on each of them.
TEST(FactsFile, HandsTheFirstPassAndTheChecksFacts) {
    const RecordingFile file(Session(20, 16));
    RecordingFilePasses own(file.Path());
    const HandedFacts handed{own.FirstPass(), CheckReplayable(own)};
    FactsFile facts;
    facts.Hand(&handed);
    std::optional<HandedFacts> got = AwaitFacts(facts.Path(), std::chrono::seconds(10));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->facts.fileBytes, handed.facts.fileBytes);
    EXPECT_EQ(got->facts.hostBlockSizes, handed.facts.hostBlockSizes);
    EXPECT_EQ(got->facts.allocated, handed.facts.allocated);
    for (std::size_t kind = 0; kind < handed.facts.ordinals.size(); ++kind) {
        EXPECT_EQ(got->facts.ordinals[kind].seen.Count(), handed.facts.ordinals[kind].seen.Count()) << "kind " << kind;
    }
    EXPECT_EQ(got->first.calls, own.CallCount());
    EXPECT_EQ(got->first.stamp, handed.first.stamp);
    EXPECT_EQ(got->first.head.moduleVersion, own.Head().moduleVersion);
    EXPECT_EQ(got->first.head.ended, own.Head().ended);

    RecordingFilePasses given(file.Path(), std::move(got->first), kLeftInFileBytes);
    const std::vector<RecordedCall> calls = CallsOf(given);
    const std::vector<RecordedCall> expected = CallsOf(own);
    ASSERT_EQ(calls.size(), expected.size());
    CallCheck check(got->facts.fileBytes, &got->facts);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_TRUE(SameCall(calls[i], expected[i])) << "call " << i;
        check.Check(calls[i]);
    }
    check.Finish();
}

TEST(FactsFile, SaysWhenTheParentHasNone) {
    FactsFile facts;
    facts.Hand(nullptr);
    EXPECT_FALSE(AwaitFacts(facts.Path(), std::chrono::seconds(10)).has_value());
}

// The file is zgxhost's own: any of it cut off or changed is zgxhost's fault, never taken.
TEST(FactsFile, CutOrDamagedIsZgxhostsFault) {
    const RecordingFile file(Session(5, 16));
    RecordingFilePasses passes(file.Path());
    const HandedFacts handed{passes.FirstPass(), CheckReplayable(passes)};
    const std::vector<std::uint8_t> bytes = FactsBytes(&handed);
    const std::string whole(bytes.begin(), bytes.end());
    ASSERT_TRUE(ReadFacts(whole, "facts").has_value());
    for (std::size_t length = 0; length < whole.size(); ++length) {
        EXPECT_THROW(ReadFacts(whole.substr(0, length), "facts"), ToolError) << "cut to " << length << " bytes";
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string damaged = whole;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x41);
        EXPECT_THROW(ReadFacts(damaged, "facts"), ToolError) << "byte " << at << " changed";
    }
    EXPECT_THROW(ReadFacts(whole + '\0', "facts"), ToolError) << "a byte after its end";
}

TEST(FactsFile, NoneInTimeIsZgxhostsFault) {
    FactsFile facts;
    EXPECT_THROW(AwaitFacts(facts.Path(), std::chrono::milliseconds(30)), ToolError);
}

// A later pass that the file's bytes take further than the first pass found (a host block that
// the replay made too short) is refused, even where the file's stamp did not show the change.
TEST(ChangedBetweenPasses, ReachFurtherThanTheFirstPassFoundIsRefused) {
    const Recording first = ParseRecording(Session(5, 16));
    RecordingPasses firstPasses(first);
    const ReplayFacts facts = CheckReplayable(firstPasses);
    const Recording later = ParseRecording(Session(5, 32));
    CallCheck check(later.fileBytes, &facts);
    try {
        for (const RecordedCall& call : later.calls) check.Check(call);
        FAIL() << "a read past the host block that the first pass sized was taken";
    } catch (const MalformedRecording& error) {
        EXPECT_NE(error.Message().find("changed since"), std::string::npos) << error.what();
        EXPECT_EQ(error.Offset(), later.calls[1].reads[0].at);
    }
}

// A first pass's visit that notes each call's place and number, and checks it: split, each part
// noted and checked from nothing, then taken in order.
class NotedVisit : public PartedVisit {
public:
    using Noted = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
    explicit NotedVisit(bool part = false) : part_(part) {}
    void Visit(std::uint64_t fileBytes, const RecordedCall& call) override {
        if (!check) check.emplace(part_ ? CallCheck::OfPart(fileBytes) : CallCheck(fileBytes));
        calls.push_back({call.offset, call.sequence});
        check->Check(call);
    }
    std::unique_ptr<PartedVisit> Part() override { return std::make_unique<NotedVisit>(true); }
    bool Join(PartedVisit& later, std::uint32_t sequenceBefore) override {
        NotedVisit& part = static_cast<NotedVisit&>(later);
        if (part.check) {
            if (!check) check.emplace(part.check->FileBytes());
            if (!check->Join(*part.check, sequenceBefore)) return false;
        }
        for (const auto& [offset, sequence] : part.calls) calls.push_back({offset, sequence + sequenceBefore});
        ++joined;
        return true;
    }
    Noted calls;
    std::optional<CallCheck> check;
    unsigned joined = 0;

private:
    bool part_;
};

// The same visit made on one reading, for what a split one is held to.
struct OneReading {
    explicit OneReading(const std::string& path)
        : passes(path, [this](std::uint64_t fileBytes, const RecordedCall& call) {
              if (!check) check.emplace(fileBytes);
              calls.push_back({call.offset, call.sequence});
              check->Check(call);
          }) {}
    NotedVisit::Noted calls;
    std::optional<CallCheck> check;
    RecordingFilePasses passes;
};

// A first pass split among threads finds what one reading finds: every call visited once, in
// order, under its own number, the same head, aliases and facts; also where the last record is
// cut short, and where a later part holds an alias (the calls are then visited again, renamed).
TEST(SplitFirstPass, FindsWhatOneReadingFinds) {
    struct Row {
        const char* what;
        bool ended;
        std::uint32_t aliasAt;
    };
    for (const Row& row : {Row{"ended", true, UINT32_MAX}, Row{"cut short", false, UINT32_MAX},
                           Row{"an alias in the last part", true, 2800}}) {
        SCOPED_TRACE(row.what);
        const RecordingFile file(CompactSessionAliasing(3000, 16, row.ended, nullptr, row.aliasAt));
        OneReading one(file.Path());
        NotedVisit split;
        RecordingFilePasses passes(file.Path(), split, 0);
        EXPECT_EQ(split.joined, 2u) << "the pass was not split";
        EXPECT_EQ(split.calls, one.calls);
        EXPECT_EQ(passes.CallCount(), one.passes.CallCount());
        EXPECT_EQ(passes.Head().ended, one.passes.Head().ended);
        EXPECT_EQ(passes.Head().cutAt, one.passes.Head().cutAt);
        const FirstPassFacts first = passes.FirstPass();
        const FirstPassFacts expectedFirst = one.passes.FirstPass();
        ASSERT_EQ(first.aliases.size(), expectedFirst.aliases.size());
        for (const auto& [key, value] : expectedFirst.aliases) {
            ASSERT_TRUE(first.aliases.contains(key));
            EXPECT_EQ(IdentityKey(first.aliases.at(key)), IdentityKey(value));
            EXPECT_EQ(first.aliases.at(key).offset, value.offset);
        }
        EXPECT_EQ(passes.FirstPassVisited(), one.passes.FirstPassVisited());
        EXPECT_EQ(passes.FirstPassVisited(), row.aliasAt == UINT32_MAX);
        ASSERT_TRUE(split.check && one.check);
        const ReplayFacts facts = split.check->Finish();
        const ReplayFacts expected = one.check->Finish();
        EXPECT_EQ(facts.hostBlockSizes, expected.hostBlockSizes);
        EXPECT_EQ(facts.allocated, expected.allocated);
        for (std::size_t kind = 0; kind < facts.ordinals.size(); ++kind) {
            EXPECT_EQ(facts.ordinals[kind].seen.Count(), expected.ordinals[kind].seen.Count()) << "kind " << kind;
        }
        // The passes after the first read the calls as one reading's do.
        const std::vector<RecordedCall> calls = CallsOf(passes);
        const std::vector<RecordedCall> wanted = CallsOf(one.passes);
        ASSERT_EQ(calls.size(), wanted.size());
        for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_TRUE(SameCall(calls[i], wanted[i])) << "call " << i;
    }
}

// A fault in a part read beside the first is refused as one reading refuses it: at its offset,
// in the words that name its call by the recording's number, whether the reading, a call's
// checks or the checks at the end find it.
struct SplitFaultRow {
    const char* what;
    std::size_t fromTarget;  // the byte changed, from the damaged call's target
    std::uint8_t set;
};
// Named by what it damages: printed as bytes, the row's padding would be read uninitialised.
void PrintTo(const SplitFaultRow& row, std::ostream* out) { *out << row.what; }

class SplitFirstPassFault : public testing::TestWithParam<SplitFaultRow> {};

TEST_P(SplitFirstPassFault, IsRefusedAsOneReadingRefusesIt) {
    std::vector<std::size_t> ends;
    std::vector<std::uint8_t> bytes = CompactSession(3000, 16, true, &ends);
    // A call in the last part: its frame, its step, its interface and its slot, then its target.
    std::size_t at = ends[ends.size() * 5 / 6];
    const auto skipLeb = [&] {
        while (bytes[at] & 0x80) ++at;
        ++at;
    };
    ++at;
    skipLeb();
    skipLeb();
    ++at;
    skipLeb();
    bytes[at + GetParam().fromTarget] = GetParam().set;
    const RecordingFile file(bytes);
    const auto refusal = [](auto&& pass) -> std::optional<std::pair<std::uint64_t, std::string>> {
        try {
            pass();
            return std::nullopt;
        } catch (const MalformedRecording& error) {
            return std::pair{error.Offset(), std::string(error.Message())};
        }
    };
    const auto one = refusal([&] {
        OneReading reading(file.Path());
        reading.passes.FirstPassVisited();
        reading.check->Finish();
    });
    const auto split = refusal([&] {
        NotedVisit visit;
        RecordingFilePasses passes(file.Path(), visit, 0);
        passes.FirstPassVisited();
        visit.check->Finish();
    });
    ASSERT_TRUE(one.has_value()) << "the damage was not refused";
    ASSERT_TRUE(split.has_value()) << "the split pass took what one reading refuses: " << one->second;
    EXPECT_EQ(split->first, one->first);
    EXPECT_EQ(split->second, one->second);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SplitFirstPassFault,
    testing::Values(SplitFaultRow{"a value tag that the format does not have", 0, 0xFF},
                    SplitFaultRow{"a driver's slot called on an object", 0, static_cast<std::uint8_t>(ValueKind::Object)},
                    SplitFaultRow{"a driver that the module never made", 1, 7}),
    [](const testing::TestParamInfo<SplitFaultRow>& info) { return std::to_string(info.index); });

// The checks of a later part, made from nothing, are taken only where the calls before them
// would not have changed what they found: a record handed out before, given back past its size
// or handed out again at another size.
TEST(SplitFirstPass, PartsChecksTakenOnlyWhereTheyStand) {
    // A driver slot that hands out a record of its type's size, and one that hands out a text.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> handing(2, {0, 0});
    std::vector<bool> found(2, false);
    for (std::uint16_t slot = 0; slot < SlotCount(static_cast<std::uint8_t>(Interface::Driver)); ++slot) {
        const HandedOutRecord record = RecordHandedOut(Interface::Driver, slot);
        const std::size_t which = record.shape == HandedOutRecord::Shape::Fixed ? 0 : 1;
        if (record.shape == HandedOutRecord::Shape::None || found[which]) continue;
        handing[which] = {slot, record.bytes};
        found[which] = true;
    }
    ASSERT_TRUE(found[0] && found[1]);
    std::uint32_t sequence = 0;
    const auto call = [&sequence](std::uint16_t slot) {
        RecordedCall made{};
        made.offset = 100 * ++sequence;
        made.sequence = sequence;
        made.where = Interface::Driver;
        made.slot = slot;
        made.target = {static_cast<std::uint32_t>(ValueKind::Driver), 1, 0};
        made.arguments.assign(ParametersOf(Interface::Driver, slot).count, Value{});
        for (std::size_t i = 0; i < made.arguments.size(); ++i) made.argumentsAt.push_back(made.offset + 10 + i);
        return made;
    };
    const Value record{static_cast<std::uint32_t>(ValueKind::ModuleRecord), 1, 0};
    const auto handsOut = [&](std::size_t which) {
        RecordedCall made = call(handing[which].first);
        made.result = record;
        return made;
    };
    const auto givesBack = [&](std::uint32_t bytes) {
        RecordedCall made = call(handing[0].first);
        made.result = Value{static_cast<std::uint32_t>(ValueKind::Null), 0, 0};
        made.written.push_back({record, std::vector<std::uint8_t>(bytes), made.offset + 20});
        return made;
    };
    const std::uint32_t size = handing[0].second;
    struct Row {
        const char* what;
        std::vector<RecordedCall> before;
        std::vector<RecordedCall> part;
        bool taken;
    };
    const std::vector<Row> rows = {
        {"given back within its size", {handsOut(0)}, {givesBack(size)}, true},
        {"given back past its size", {handsOut(0)}, {givesBack(size + 1)}, false},
        {"handed out again at its size", {handsOut(0)}, {handsOut(0)}, true},
        {"handed out again at another size", {handsOut(0)}, {handsOut(1)}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CallCheck whole(1 << 20);
        bool refused = false;
        try {
            for (const auto* calls : {&row.before, &row.part}) {
                for (const RecordedCall& made : *calls) whole.Check(made);
            }
        } catch (const MalformedRecording&) {
            refused = true;
        }
        EXPECT_EQ(refused, !row.taken);
        CallCheck first(1 << 20);
        for (const RecordedCall& made : row.before) first.Check(made);
        CallCheck later = CallCheck::OfPart(1 << 20);
        for (const RecordedCall& made : row.part) later.Check(made);
        EXPECT_EQ(first.Join(later, 0), row.taken);
    }
}

// A 2.0 session in which the module made a call of its own before each host's call after the
// export's: the host's call of index i (from 1) is numbered 1 + 2i, on driver slot 100 + i % 50.
std::vector<std::uint8_t> CompactSessionWithModulesOwn(std::uint32_t frames) {
    CompactBytes out = CompactHead();
    auto call = [&](Interface where, std::uint8_t depth, std::uint16_t slot) {
        out.Framed(static_cast<std::uint8_t>(RecordKind::Call), [&](CompactBytes& body) {
            body.Leb(1);
            body.bytes.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(where) | depth << kDepthShift));
            body.Leb(slot);
            body.Put(where == Interface::Export ? ValueKind::Null : ValueKind::Driver, 1);
        });
    };
    call(Interface::Export, 0, 0);
    for (std::uint32_t frame = 1; frame <= frames; ++frame) {
        call(Interface::Driver, 1, 7);
        call(Interface::Driver, 0, static_cast<std::uint16_t>(100 + frame % 50));
    }
    out.Framed(static_cast<std::uint8_t>(RecordKind::End), [&](CompactBytes& body) { body.Leb(2 * frames + 1); });
    return out.bytes;
}

// A crash or the progress names the host's call of a unit by the recording's number, read on
// from the place kept before it: every call, so at, just before and just after each place, with
// the module's own calls putting the numbers ahead of the host's; none past the last. An index
// joined from parts, as a split first reading makes it, names them alike, its places no longer
// on one grid; a file changed since is refused.
TEST(HostCallIndex, NamesEachHostCallByTheRecordingsNumber) {
    constexpr std::uint32_t kFrames = 40;
    // Odd, so that the places fall on the host's calls and on the module's own in turn.
    constexpr std::size_t kApart = 5;
    const RecordingFile file(CompactSessionWithModulesOwn(kFrames));
    HostCallIndex whole(kApart);
    std::vector<RecordedCall> calls;
    RecordingFilePasses passes(file.Path(), [&](std::uint64_t, const RecordedCall& call) {
        whole.Add(call);
        calls.push_back(call);
    });
    const FirstPassFacts first = passes.FirstPass();
    // Split at the module's own call before the host's call of index 13, numbered from 0 after it.
    const std::size_t splitAt = 2 * 13 - 1;
    ASSERT_EQ(calls[splitAt].depth, 1);
    const std::uint32_t sequenceBefore = calls[splitAt - 1].sequence;
    HostCallIndex joined(kApart);
    HostCallIndex part(kApart);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        RecordedCall call = calls[i];
        if (i >= splitAt) call.sequence -= sequenceBefore;
        (i < splitAt ? joined : part).Add(call);
    }
    joined.Join(part, sequenceBefore);
    for (const auto& [what, index] : {std::pair{"one reading", &whole}, std::pair{"joined", &joined}}) {
        SCOPED_TRACE(what);
        ASSERT_EQ(index->HostCalls(), kFrames + 1);
        for (std::size_t i = 0; i <= kFrames; ++i) {
            const std::optional<HostCallPlace> call = index->Find(i, file.Path(), first);
            ASSERT_TRUE(call) << "host call " << i;
            EXPECT_EQ(call->sequence, 1 + 2 * i) << "host call " << i;
            EXPECT_EQ(call->where, i == 0 ? Interface::Export : Interface::Driver) << "host call " << i;
            EXPECT_EQ(call->slot, i == 0 ? 0 : 100 + i % 50) << "host call " << i;
        }
        EXPECT_FALSE(index->Find(kFrames + 1, file.Path(), first));
        EXPECT_FALSE(index->Find(SIZE_MAX, file.Path(), first));
    }
    file.Write(CompactSessionWithModulesOwn(kFrames / 2));
    try {
        whole.Find(kFrames - 1, file.Path(), first);
        FAIL() << "a host call read from a file that changed since";
    } catch (const MalformedRecording& error) {
        EXPECT_NE(error.Message().find("changed since"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tolm::zgxhost
