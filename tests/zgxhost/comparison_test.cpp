// The comparison of a replay with its recording, one rule a row: small recordings built by
// hand, what the recording says each call did, and what a module did differently.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/zgxhost/replay/comparison.h"
#include "tools/zgxhost/replay/in_order_matching.h"

namespace tolm::zgxhost {
namespace {

using recording::Heap;
using recording::Interface;
using recording::ValueKind;

Value Of(ValueKind kind, std::uint32_t ordinal) { return {static_cast<std::uint32_t>(kind), ordinal, 0}; }
Value Object(std::uint32_t ordinal) { return Of(ValueKind::Object, ordinal); }
Value HostBlock(std::uint32_t ordinal) { return Of(ValueKind::HostBlock, ordinal); }
Value Null() { return Of(ValueKind::Null, 0); }
Value NoIdentity() { return {kUnknownAddress, 0, 0}; }

constexpr unsigned kGetDriverName = 13;
constexpr unsigned kCreateObject = 78;
constexpr unsigned kBuildVertexBlock = 79;
constexpr unsigned kDoCommand = 11;

// A session of host calls; each row changes what the module did in some of them.
struct Session {
    Recording recording;

    RecordedCall& Call(Interface where, unsigned slot, Value target = Of(ValueKind::Driver, 1)) {
        RecordedCall call{};
        call.sequence = static_cast<std::uint32_t>(recording.calls.size() + 1);
        call.where = where;
        call.slot = static_cast<std::uint16_t>(slot);
        call.target = target;
        return recording.calls.emplace_back(std::move(call));
    }
    RecordedCall& CreateObject(std::uint32_t made) {
        RecordedCall& call = Call(Interface::Driver, kCreateObject);
        call.result = Object(made);
        return call;
    }
    RecordedCall& DoCommand(std::uint32_t object, std::uint32_t answer) {
        RecordedCall& call = Call(Interface::Object, kDoCommand, Object(object));
        call.result = Value{0, answer, 0};
        return call;
    }

    std::vector<ObservedCall> Recorded() const { return RecordedObservations(recording); }
    std::vector<Difference> Against(const std::vector<ObservedCall>& got) const {
        return CompareReplays(recording, got, nullptr, CallRange{});
    }
};

// "call 2 answer" and its followers' the same way, for a row to say which went where.
std::string Named(const Difference& difference) {
    std::string text = std::to_string(difference.call) + " " + difference.field;
    if (difference.following.empty()) return text;
    text += " [";
    for (std::size_t i = 0; i < difference.following.size(); ++i)
        text += (i == 0 ? "" : ", ") + Named(difference.following[i]);
    return text + "]";
}

std::vector<std::string> Named(const std::vector<Difference>& differences) {
    std::vector<std::string> names;
    for (const Difference& difference : differences) names.push_back(Named(difference));
    return names;
}

struct GroupingRow {
    const char* rule;
    std::function<void(Session&)> build;
    std::function<void(std::vector<ObservedCall>&)> alter;
    std::vector<std::string> named;
};

void PrintTo(const GroupingRow& row, std::ostream* out) { *out << row.rule; }

class Grouping : public testing::TestWithParam<GroupingRow> {};

TEST_P(Grouping, NamesEachDifferenceOnceWithWhatFollowsUnderIt) {
    Session session;
    GetParam().build(session);
    std::vector<ObservedCall> got = session.Recorded();
    GetParam().alter(got);
    EXPECT_EQ(Named(session.Against(got)), GetParam().named) << GetParam().rule;
}

const std::vector<std::uint8_t> kEntries = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const std::vector<std::uint8_t> kEntriesSwapped = {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8};

// A build that writes the block's entries, and a command that copies them to the host.
void BuildAndCopy(Session& session) {
    session.CreateObject(1);
    session.Call(Interface::Driver, kBuildVertexBlock).written.push_back({Of(ValueKind::BlockData, 1), kEntries});
    session.DoCommand(1, 16).written.push_back({HostBlock(1), kEntries});
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Grouping,
    testing::Values(
        GroupingRow{"a call on an identity that an earlier difference left unlike follows from it",
                    [](Session& s) {
                        s.CreateObject(1);
                        s.DoCommand(1, 0);
                    },
                    [](std::vector<ObservedCall>& got) {
                        got[0].result = Object(2);
                        got[1].result = Value{0, 7, 0};
                    },
                    {"1 answer [2 answer]"}},
        GroupingRow{"what a follower hands out is unlike too: a call on it follows from the first difference",
                    [](Session& s) {
                        s.CreateObject(1);
                        s.Call(Interface::Object, kDoCommand, Object(1)).result = Object(2);
                        s.DoCommand(2, 0);
                    },
                    [](std::vector<ObservedCall>& got) {
                        got[0].result = Null();
                        got[1].result = Null();
                        got[2].result = Value{0, 5, 0};
                    },
                    {"1 answer [2 answer, 3 answer]"}},
        GroupingRow{"what a call that could not be made would have handed out: calls on it follow from it",
                    [](Session& s) {
                        s.CreateObject(1);
                        s.DoCommand(1, 0);
                    },
                    [](std::vector<ObservedCall>& got) {
                        got[0] = {};
                        got[0].sequence = 1;
                        got[0].notMade = "the module never handed out driver 1";
                        got[1] = got[0];
                        got[1].sequence = 2;
                    },
                    {"1 the call [2 the call]"}},
        GroupingRow{"a differing identity met again later, in what a call gives back, follows from it",
                    [](Session& s) {
                        s.CreateObject(1);
                        s.Call(Interface::Driver, kBuildVertexBlock).written.push_back({Object(1), {0, 0, 0, 0}});
                    },
                    [](std::vector<ObservedCall>& got) {
                        got[0].result = Object(3);
                        got[1].written[0].bytes = {1, 0, 0, 0};
                    },
                    {"1 answer [2 gave back object 1, word at +0]"}},
        GroupingRow{"a call on a like identity is a difference of its own",
                    [](Session& s) {
                        s.CreateObject(1);
                        s.CreateObject(2);
                        s.DoCommand(2, 0);
                    },
                    [](std::vector<ObservedCall>& got) {
                        got[0].result = Null();
                        got[2].result = Value{0, 1, 0};
                    },
                    {"1 answer", "3 answer"}},
        GroupingRow{"an answer against no answer, either way round",
                    [](Session& s) {
                        s.DoCommand(1, 0).result.reset();
                        s.DoCommand(1, 0);
                    },
                    [](std::vector<ObservedCall>& got) {
                        got[0].result = Value{0, 0, 0};
                        got[1].result.reset();
                    },
                    {"1 answer", "2 answer"}},
        GroupingRow{"a later copy of unlike bytes follows from the difference that made them unlike", BuildAndCopy,
                    [](std::vector<ObservedCall>& got) {
                        got[1].written[0].bytes = kEntriesSwapped;
                        got[2].written[0].bytes = kEntriesSwapped;
                    },
                    {"2 gave back block data 1, word at +0 (and 12 more bytes after it) [3 gave back host block 1, "
                     "word at +0 (and 12 more bytes after it)]"}},
        GroupingRow{"a text handed out shorter is named by its length, not read past its end",
                    [](Session& s) {
                        s.Call(Interface::Driver, kGetDriverName).result = Of(ValueKind::ModuleRecord, 1);
                        s.recording.calls.back().written.push_back(
                            {Of(ValueKind::ModuleRecord, 1), {'a', 'b', 'c', 'd', 'e', 0}});
                    },
                    [](std::vector<ObservedCall>& got) { got[0].written[0].bytes = {'a', 'b', 0}; },
                    {"1 gave back module record 1, its length"}},
        GroupingRow{"bytes unlike in another way are no copy",
                    BuildAndCopy,
                    [](std::vector<ObservedCall>& got) {
                        got[1].written[0].bytes = kEntriesSwapped;
                        got[2].written[0].bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
                    },
                    {"2 gave back block data 1, word at +0 (and 12 more bytes after it)",
                     "3 gave back host block 1, word at +12"}}));

// What a module allocates and frees, against the recording: one allocation or free more or
// less is named once, and what was allocated in another size leaves what the call wrote there
// unlike.
struct ListRow {
    const char* rule;
    std::vector<RecordedAllocation> allocated;
    std::vector<Value> freed;
    std::vector<std::string> named;  // "field: recorded, got"
};

void PrintTo(const ListRow& row, std::ostream* out) { *out << row.rule; }

class Lists : public testing::TestWithParam<ListRow> {};

const Value kBlock = Of(ValueKind::Block, 1);
const Value kData = Of(ValueKind::BlockData, 1);
constexpr auto kProcess = static_cast<std::uint32_t>(Heap::Process);

TEST_P(Lists, NameTheOneItemMoreOrLess) {
    Session session;
    RecordedCall& build = session.Call(Interface::Driver, kBuildVertexBlock);
    build.allocations = {{kProcess, 12, kBlock}, {kProcess, 48, kData}};
    build.written.push_back({kData, std::vector<std::uint8_t>(48, 7)});
    build.freed = {{kProcess, kData, {}}, {kProcess, kBlock, {}}};
    std::vector<ObservedCall> got = session.Recorded();
    got[0].allocations = GetParam().allocated;
    got[0].freed = GetParam().freed;
    if (GetParam().allocated.size() == 2 && GetParam().allocated[1].bytes != 48) got[0].written[0] = {};
    std::vector<std::string> named;
    for (const Difference& difference : session.Against(got)) {
        named.push_back(Named(difference) + ": " + difference.expected + ", " + difference.got);
    }
    EXPECT_EQ(named, GetParam().named) << GetParam().rule;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Lists,
    testing::Values(
        ListRow{"as recorded", {{kProcess, 12, kBlock}, {kProcess, 48, kData}}, {kData, kBlock}, {}},
        ListRow{"one allocation more, the rest bound",
                {{kProcess, 16, NoIdentity()}, {kProcess, 12, kBlock}, {kProcess, 48, kData}},
                {kData, kBlock},
                {"1 allocation 1: none, 16 bytes of the process heap, a block that the recording has no identity "
                 "for"}},
        ListRow{"one allocation less",
                {{kProcess, 48, kData}},
                {kData, kBlock},
                {"1 allocation 1: 12 bytes of the process heap, given block 1, none"}},
        ListRow{"one allocation of another size: what the call wrote there follows",
                {{kProcess, 12, kBlock}, {kProcess, 40, NoIdentity()}},
                {kData, kBlock},
                {"1 allocation 2 [1 gave back block data 1]: 48 bytes of the process heap, given block data 1, "
                 "40 bytes of the process heap, a block that the recording has no identity for"}},
        ListRow{"one free less", {{kProcess, 12, kBlock}, {kProcess, 48, kData}}, {kBlock}, {"1 free 1: block data 1, none"}},
        ListRow{"frees in the other order",
                {{kProcess, 12, kBlock}, {kProcess, 48, kData}},
                {kBlock, kData},
                {"1 free 1: block data 1, block 1"}}));

TEST(Against, TheFirstModuleIsWhatIsExpected) {
    Session session;
    session.DoCommand(1, 0);
    std::vector<ObservedCall> first = session.Recorded();
    std::vector<ObservedCall> second = first;
    first[0].result = Value{0, 1, 0};
    second[0].result = Value{0, 2, 0};
    const std::vector<Difference> differences = CompareReplays(session.recording, first, &second, CallRange{});
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].expected, "1");
    EXPECT_EQ(differences[0].got, "2");
}

// The look at a call that answers as recorded, against the comparison that takes it apart:
// never "the same" where the comparison finds a difference, and "the same" where it finds
// none but for a pointer word, which only the comparison knows to pass over.
struct SameRow {
    const char* rule;
    std::function<void(ObservedCall&)> alter;
    bool differs;
    bool seenSame;  // what the look says
};

void PrintTo(const SameRow& row, std::ostream* out) { *out << row.rule; }

class AnswersAsRecordedLook : public testing::TestWithParam<SameRow> {};

// A call whose lists begin with those of a call that the module made inside it.
Session CallWithAModulesOwnInside() {
    Session session;
    RecordedCall& inner = session.Call(Interface::Driver, kCreateObject);
    inner.depth = 1;
    inner.allocations = {{kProcess, 8, Of(ValueKind::Block, 2)}};
    inner.hostCalls = {{1, HostBlock(1), Null(), ""}};
    inner.freed = {{kProcess, Of(ValueKind::Block, 3), {}}, {0, Of(ValueKind::Block, 4), {}}};
    RecordedCall& call = session.Call(Interface::Driver, kBuildVertexBlock);
    call.result = Object(1);
    call.allocations = {{kProcess, 12, kBlock}, {kProcess, 48, kData}};
    call.written = {{kData, std::vector<std::uint8_t>(48, 7)}, {Of(ValueKind::ModuleRecord, 1), {1, 2, 3}}};
    call.writtenDigests = {{HostBlock(2), 4096, {11, 12}}};
    call.pointers = {{recording::PointerSide::Written, Value{kData.kind, 1, 4}, kBlock},
                     {recording::PointerSide::Read, HostBlock(1), HostBlock(2)}};
    call.hostCalls = {{2, Null(), Null(), "text"}};
    call.freed = {{kProcess, kBlock, {}}};
    return session;
}

TEST_P(AnswersAsRecordedLook, AgreesWithTheComparison) {
    const Session session = CallWithAModulesOwnInside();
    const std::vector<const RecordedCall*> inner = {&session.recording.calls[0]};
    const RecordedCall& call = session.recording.calls[1];
    const std::vector<ObservedCall> recorded = session.Recorded();
    std::vector<ObservedCall> got = recorded;
    GetParam().alter(got[0]);
    EXPECT_EQ(!session.Against(got).empty(), GetParam().differs) << GetParam().rule;
    EXPECT_EQ(AnswersAsRecorded(call, inner, got[0]), GetParam().seenSame) << GetParam().rule;
    // The same for two modules, the recording's answers standing for the first one's.
    EXPECT_EQ(!CompareReplays(session.recording, recorded, &got, CallRange{}).empty(), GetParam().differs)
        << GetParam().rule;
    EXPECT_EQ(SameObservations(call, recorded[0], got[0]), GetParam().seenSame) << GetParam().rule;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AnswersAsRecordedLook,
    testing::Values(
        SameRow{"as recorded", [](ObservedCall&) {}, false, true},
        SameRow{"another answer", [](ObservedCall& got) { got.result = Object(2); }, true, false},
        SameRow{"no answer", [](ObservedCall& got) { got.result.reset(); }, true, false},
        SameRow{"not made", [](ObservedCall& got) { got.notMade = "the module never handed out driver 1"; }, true,
                false},
        SameRow{"a written byte", [](ObservedCall& got) { got.written[0].bytes[40] = 8; }, true, false},
        SameRow{"a written item not handed out", [](ObservedCall& got) { got.written[0].handedOut = false; }, true,
                false},
        SameRow{"a record the module hands out only when asked, not asked for",
                [](ObservedCall& got) { got.written[1] = {}; }, false, true},
        SameRow{"a pointer word in the written bytes", [](ObservedCall& got) { got.written[0].bytes[5] = 9; },
                false, false},
        SameRow{"a digested page", [](ObservedCall& got) { got.digests[0].pages[1] = 13; }, true, false},
        SameRow{"a pointer", [](ObservedCall& got) { got.pointers[0] = HostBlock(3); }, true, false},
        SameRow{"a pointer that the call only read", [](ObservedCall& got) { got.pointers[1] = HostBlock(2); },
                true, false},
        SameRow{"the inner call's host call missing",
                [](ObservedCall& got) { got.hostCalls.erase(got.hostCalls.begin()); }, true, false},
        SameRow{"a host call more", [](ObservedCall& got) { got.hostCalls.push_back({3, Null(), Null(), ""}); },
                true, false},
        SameRow{"the inner call's allocation missing",
                [](ObservedCall& got) { got.allocations->erase(got.allocations->begin()); }, true, false},
        SameRow{"allocations not seen", [](ObservedCall& got) { got.allocations.reset(); }, false, true},
        SameRow{"the inner call's free of the process heap missing",
                [](ObservedCall& got) { got.freed->erase(got.freed->begin()); }, true, false},
        SameRow{"a line to the debugger", [](ObservedCall& got) { got.debuggerLines->push_back("hello"); }, true,
                false}));

struct MatchRow {
    const char* rule;
    std::vector<int> wanted;
    std::vector<int> got;
    std::vector<std::optional<std::size_t>> match;
};

void PrintTo(const MatchRow& row, std::ostream* out) { *out << row.rule; }

class Matching : public testing::TestWithParam<MatchRow> {};

TEST_P(Matching, PairsAsManyAsTheOrderAllows) {
    const MatchRow& row = GetParam();
    EXPECT_EQ(MatchInOrder(row.wanted.size(), row.got.size(),
                           [&](std::size_t w, std::size_t g) { return row.wanted[w] == row.got[g]; }),
              row.match)
        << row.rule;
}

constexpr std::nullopt_t kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(Rules, Matching,
                         testing::Values(MatchRow{"the same", {12, 48}, {12, 48}, {0, 1}},
                                         MatchRow{"one more at the front", {12, 48}, {16, 12, 48}, {kNone, 0, 1}},
                                         MatchRow{"one less in the middle", {12, 16, 48}, {12, 48}, {0, 2}},
                                         MatchRow{"one more in the middle of a longer run",
                                                  {1, 2, 3, 4, 5},
                                                  {1, 2, 9, 3, 4, 5},
                                                  {0, 1, kNone, 2, 3, 4}},
                                         MatchRow{"two sizes traded, one kept", {5, 12, 48, 7}, {5, 48, 12, 7},
                                                  {0, 2, kNone, 3}},
                                         MatchRow{"nothing alike", {1, 2}, {3}, {kNone}}));

}  // namespace
}  // namespace tolm::zgxhost
