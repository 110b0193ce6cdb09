// The replay's outcome read while its writer still writes it: every record taken whole and as
// written, through the writer's new room and the reader's new windows; a record that the writer
// never ended is the end once the writer has ended, and no reader waits past that.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/zgxhost/child/temporary_file.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/replay/outcome_writer.h"

namespace tolm::zgxhost {
namespace {

constexpr std::size_t kBigBlockBytes = (std::size_t{3} << 19) + 7;  // past the reader's window

// The outcome's file, gone after the test.
class OutcomePath {
public:
    OutcomePath() : path_(TemporaryFilePath("for an outcome test")) {}
    ~OutcomePath() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A call that gave back nothing but its answer, in each of the shapes of its short record: no
// answer, a number, an identity or an address with no identity, each list that is seen only
// where it can be seen or not, written items that the module handed out no place for or none,
// its sequence a step from the call before or a jump past one.
ObservedCall AnswerNumbered(std::uint32_t n) {
    ObservedCall call;
    const std::uint32_t shape = n / 11;
    call.sequence = shape / 40 % 2 == 1 ? n * 1000 : n;
    switch (shape % 5) {
        case 0: break;
        case 1: call.result = Value{0, n * 2654435761u, 0}; break;
        case 2: call.result = Value{0, n, 4}; break;  // a number with an offset: no such number
        case 3: call.result = Value{3, n, n / 3}; break;
        case 4: call.result = Value{kUnknownAddress, n, 0}; break;
    }
    if (shape / 5 % 2 == 1) call.allocations.emplace();
    if (shape / 10 % 2 == 1) call.freed.emplace();
    if (shape / 20 % 2 == 1) call.debuggerLines.emplace();
    if (shape / 80 % 2 == 1) call.written.resize(n % 3 + 1);
    return call;
}

// A call of its own shape for each number: the lists of the record vary in length and come and
// go, so that a reader that keeps its room from one record to the next shows what it left; every
// eleventh one gave back nothing but its answer.
ObservedCall CallNumbered(std::uint32_t n, const std::vector<std::uint8_t>& bigBlock) {
    if (n % 11 == 0) return AnswerNumbered(n);
    ObservedCall call;
    call.sequence = n;
    if (n % 7 == 3) call.notMade = "no object " + std::to_string(n);
    if (n % 2 == 0) call.result = Value{0, n, n / 2};
    for (std::uint32_t i = 0; i < n % 4; ++i) {
        ObservedBytes bytes;
        bytes.handedOut = i % 2 == 0;
        bytes.bytes.assign(n % 50 + i, static_cast<std::uint8_t>(n + i));
        call.written.push_back(bytes);
    }
    if (n % 10000 == 250) {
        ObservedBytes big;
        big.handedOut = true;
        big.lying = bigBlock.data();
        big.lyingBytes = bigBlock.size();
        call.written.push_back(big);
    }
    if (n % 5 == 1) call.digests.push_back({true, {n, std::uint64_t{n} << 40}, DigestDifference{"f", "a", "b"}});
    for (std::uint32_t i = 0; i < n % 3; ++i) call.pointers.push_back(Value{1, i, n});
    if (n % 3 == 0) call.hostCalls.push_back({n, Value{2, n, 0}, Value{}, "text " + std::to_string(n)});
    if (n % 4 != 1) call.allocations.emplace(n % 3, RecordedAllocation{0, n, Value{3, n, 0}});
    if (n % 6 == 2) call.freed.emplace(1, Value{3, n, 0});
    if (n % 9 == 4) call.debuggerLines.emplace(std::vector<std::string>{"line " + std::to_string(n)});
    return call;
}

bool SameValue(const Value& a, const Value& b) {
    return a.kind == b.kind && a.ordinal == b.ordinal && a.offset == b.offset;
}

// The written call against the one read back; a big block is compared where the reader left it.
void ExpectReadAsWritten(const ObservedCall& wrote, const ObservedCall& read, OutcomeReader& reader) {
    SCOPED_TRACE("call " + std::to_string(wrote.sequence));
    EXPECT_EQ(read.sequence, wrote.sequence);
    EXPECT_EQ(read.notMade, wrote.notMade);
    ASSERT_EQ(read.result.has_value(), wrote.result.has_value());
    if (wrote.result) {
        EXPECT_TRUE(SameValue(*read.result, *wrote.result));
    }
    ASSERT_EQ(read.written.size(), wrote.written.size());
    for (std::size_t i = 0; i < wrote.written.size(); ++i) {
        EXPECT_EQ(read.written[i].handedOut, wrote.written[i].handedOut);
        const std::span<const std::uint8_t> expected = wrote.written[i].View();
        if (read.written[i].inOutcome) {
            ASSERT_EQ(read.written[i].inOutcome->length, expected.size());
            std::vector<std::uint8_t> left(expected.size());
            reader.CopyRange(*read.written[i].inOutcome, 0, left.data(), left.size());
            EXPECT_TRUE(std::equal(left.begin(), left.end(), expected.begin()));
        } else {
            EXPECT_TRUE(std::equal(read.written[i].bytes.begin(), read.written[i].bytes.end(), expected.begin(),
                                   expected.end()));
        }
    }
    ASSERT_EQ(read.digests.size(), wrote.digests.size());
    for (std::size_t i = 0; i < wrote.digests.size(); ++i) {
        EXPECT_EQ(read.digests[i].pages, wrote.digests[i].pages);
        EXPECT_EQ(read.digests[i].difference.has_value(), wrote.digests[i].difference.has_value());
    }
    ASSERT_EQ(read.pointers.size(), wrote.pointers.size());
    for (std::size_t i = 0; i < wrote.pointers.size(); ++i) EXPECT_TRUE(SameValue(read.pointers[i], wrote.pointers[i]));
    ASSERT_EQ(read.hostCalls.size(), wrote.hostCalls.size());
    for (std::size_t i = 0; i < wrote.hostCalls.size(); ++i) EXPECT_EQ(read.hostCalls[i].text, wrote.hostCalls[i].text);
    ASSERT_EQ(read.allocations.has_value(), wrote.allocations.has_value());
    if (wrote.allocations) {
        EXPECT_EQ(read.allocations->size(), wrote.allocations->size());
    }
    ASSERT_EQ(read.freed.has_value(), wrote.freed.has_value());
    if (wrote.freed) {
        EXPECT_EQ(read.freed->size(), wrote.freed->size());
    }
    EXPECT_EQ(read.debuggerLines, wrote.debuggerLines);
}

// The writer in a thread of its own, a pause now and then so that the reader catches up with
// it and waits; far more records than the writer's room and the reader's window hold.
TEST(OutcomeFollowing, ReadsEveryRecordWholeWhileTheWriterAppends) {
    constexpr std::uint32_t kCalls = 100000;  // past the writer's room of 1 MB
    const OutcomePath outcome;
    std::vector<std::uint8_t> bigBlock(kBigBlockBytes);
    for (std::size_t i = 0; i < bigBlock.size(); ++i) bigBlock[i] = static_cast<std::uint8_t>(i * 31 + 5);
    std::atomic<bool> ended{false};
    std::optional<OutcomeWriter> writer;
    writer.emplace(outcome.Path());
    OutcomeReader reader(outcome.Path(), [&ended] { return ended.load(std::memory_order_acquire); });
    // Joined however the reading ends: the writer never waits for the reader.
    std::jthread writing([&] {
        ObservationWriting writing;
        WriteDocument(*writer, {{"notes", Report::array()}});
        for (std::uint32_t n = 1; n <= kCalls; ++n) {
            WriteObservation(*writer, CallNumbered(n, bigBlock), writing);
            if (n % 5000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        WriteDocument(*writer, {{"finished", true}});
        writer.reset();
        ended.store(true, std::memory_order_release);
    });
    ObservedCall read;
    Report document;
    ASSERT_EQ(reader.Next(read, document), OutcomeKind::Document);
    EXPECT_TRUE(document.contains("notes"));
    for (std::uint32_t n = 1; n <= kCalls; ++n) {
        ASSERT_EQ(reader.Next(read, document), OutcomeKind::Observation) << "call " << n;
        ExpectReadAsWritten(CallNumbered(n, bigBlock), read, reader);
        if (HasFailure()) break;
    }
    ASSERT_EQ(reader.Next(read, document), OutcomeKind::Document);
    EXPECT_TRUE(document.contains("finished"));
    EXPECT_EQ(reader.Next(read, document), std::nullopt);
}

// The bytes of an outcome whose writer died: whole records, then `tail` as the file ends.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

std::vector<std::uint8_t> WholeRecordsThen(const std::string& path, const std::vector<std::uint8_t>& tail) {
    {
        OutcomeWriter writer(path);
        ObservationWriting writing;
        for (std::uint32_t n = 1; n <= 3; ++n) WriteObservation(writer, CallNumbered(n, {}), writing);
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<std::uint8_t> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// What a writer leaves when it dies inside a record: room that it never filled, a record
// whose kind it never stored, a record written in pieces cut short.
TEST(OutcomeFollowing, ARecordTheWriterNeverEndedIsTheEnd) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> tail;
    } cases[] = {
        {"room", std::vector<std::uint8_t>(4096, 0)},
        {"a record with no kind", {0, 12, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
        {"a record cut short", {1, 200, 0, 0, 0, 9, 0, 0, 0}},
        {"a big record cut short", {1, 0, 0, 0x20, 0, 9, 0, 0, 0}},
        {"half a head", {1, 200}},
        {"an answer cut short", {3, 1, 9, 0}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        const OutcomePath outcome;
        WriteFile(outcome.Path(), WholeRecordsThen(outcome.Path(), one.tail));
        // The writer ends while the reader waits at the unended record.
        std::atomic<bool> ended{false};
        OutcomeReader reader(outcome.Path(), [&ended] { return ended.load(std::memory_order_acquire); });
        ObservedCall read;
        Report document;
        for (std::uint32_t n = 1; n <= 3; ++n) {
            ASSERT_EQ(reader.Next(read, document), OutcomeKind::Observation);
            ExpectReadAsWritten(CallNumbered(n, {}), read, reader);
        }
        std::jthread ending([&ended] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ended.store(true, std::memory_order_release);
        });
        EXPECT_EQ(reader.Next(read, document), std::nullopt);
        EXPECT_EQ(reader.Next(read, document), std::nullopt);
    }
}

// A record that its writer did not make is refused, not read as some other answer.
TEST(OutcomeFollowing, ARecordOfNoShapeThatTheWriterMakesIsRefused) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> tail;
    } cases[] = {
        {"a shape bit of no meaning", {3, 0x80, 9, 0, 0, 0}},
        {"both a number and a value", {3, 3, 9, 0, 0, 0, 1, 0, 0, 0}},
        {"no written items counted", {3, 64 | 32, 1, 0}},
        {"a kind of no meaning", {9, 4, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        const OutcomePath outcome;
        WriteFile(outcome.Path(), WholeRecordsThen(outcome.Path(), one.tail));
        OutcomeReader reader(outcome.Path());
        ObservedCall read;
        Report document;
        for (std::uint32_t n = 1; n <= 3; ++n) ASSERT_EQ(reader.Next(read, document), OutcomeKind::Observation);
        EXPECT_THROW(reader.Next(read, document), ToolError);
    }
}

}  // namespace
}  // namespace tolm::zgxhost
