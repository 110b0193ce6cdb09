// The host's side of a call as the call found it, rebuilt before the replay makes the call,
// and a build's entries put back over it: one rule a row, on hand-built reads and pointer words.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "tools/zgxhost/replay/host_side.h"
#include "tools/zgxhost/replay/put_back_guard.h"
#include "tools/zgxhost/replay/replay_identities.h"
#include "tools/zgxhost/replay/vertex_entries.h"

namespace tolm::zgxhost {
namespace {

using recording::PointerSide;
using recording::ValueKind;

Value HostBlock(std::uint32_t ordinal, std::uint32_t offset = 0) {
    return {static_cast<std::uint32_t>(ValueKind::HostBlock), ordinal, offset};
}

struct HostSideRow {
    const char* rule;
    std::vector<RecordedBytes> reads;  // in the order the call made them
    std::vector<std::uint8_t> found;   // host block 1's first bytes, as the module must find them
};

void PrintTo(const HostSideRow& row, std::ostream* out) { *out << row.rule; }

class HostSide : public testing::TestWithParam<HostSideRow> {};

TEST_P(HostSide, IsAsTheCallFirstReadIt) {
    Recording recording;
    RecordedCall& call = recording.calls.emplace_back();
    call.reads = GetParam().reads;
    ReplayIdentities identities(recording);
    ASSERT_EQ(RebuildHostSide(call, identities), "");
    const auto* at = reinterpret_cast<const std::uint8_t*>(
        static_cast<std::uintptr_t>(identities.AddressOf(HostBlock(1))));
    EXPECT_EQ(std::vector<std::uint8_t>(at, at + GetParam().found.size()), GetParam().found) << GetParam().rule;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HostSide,
    testing::Values(
        // A reference count read, lowered by the module, read again: the host held the first.
        HostSideRow{"a word read twice is the host's as first read",
                    {{HostBlock(1), {2, 0, 0, 0}}, {HostBlock(1), {1, 0, 0, 0}}},
                    {2, 0, 0, 0}},
        HostSideRow{"a later, wider read keeps the earlier read's bytes and adds its own",
                    {{HostBlock(1, 4), {7, 0, 0, 0}}, {HostBlock(1), {1, 1, 1, 1, 6, 0, 0, 0, 5, 5, 5, 5}}},
                    {1, 1, 1, 1, 7, 0, 0, 0, 5, 5, 5, 5}},
        HostSideRow{"reads of other words do not touch each other",
                    {{HostBlock(1, 4), {4, 4, 4, 4}}, {HostBlock(1), {3, 3, 3, 3}}},
                    {3, 3, 3, 3, 4, 4, 4, 4}},
        // A recording may hold a read of no bytes; it has no bytes to copy from.
        HostSideRow{"a read of no bytes leaves the block as the others made it",
                    {{HostBlock(1), {6, 6, 6, 6}}, {HostBlock(1, 2), {}}},
                    {6, 6, 6, 6}}));

TEST(HostSidePointers, LeadToWhereTheirBlocksAreHereWhateverTheBytesRead) {
    Recording recording;
    RecordedCall& call = recording.calls.emplace_back();
    call.reads = {{HostBlock(1), {0x41, 0x41, 0x41, 0x41}}, {HostBlock(2), {9, 0, 0, 0}}};
    call.pointers = {{PointerSide::Read, HostBlock(1), HostBlock(2, 4)}};
    ReplayIdentities identities(recording);
    ASSERT_EQ(RebuildHostSide(call, identities), "");
    EXPECT_EQ(WordAt(identities.AddressOf(HostBlock(1))), identities.AddressOf(HostBlock(2)) + 4);
    EXPECT_EQ(WordAt(identities.AddressOf(HostBlock(2))), 9u);
}

TEST(HostSidePointers, IntoAnObjectTheModuleNeverMadeAreNotMade) {
    Recording recording;
    RecordedCall& call = recording.calls.emplace_back();
    const Value object{static_cast<std::uint32_t>(ValueKind::Object), 1, 28};
    call.pointers = {{PointerSide::Read, object, HostBlock(1)}};
    ReplayIdentities identities(recording);
    EXPECT_EQ(RebuildHostSide(call, identities), "the module never handed out object 1+28");
}

// A build's entries put back over what the build read: 16 bytes of memory, bytes 4 to 11 read
// (as two touching reads) and a pointer word at 12.
struct PutBackRow {
    const char* rule;
    std::uint32_t at;
    std::vector<std::uint8_t> entry;
    bool taken;
    std::vector<std::uint8_t> after;
};

void PrintTo(const PutBackRow& row, std::ostream* out) { *out << row.rule; }

class PutBack : public testing::TestWithParam<PutBackRow> {};

TEST_P(PutBack, ChangesNoByteThatTheBuildRead) {
    std::vector<std::uint8_t> memory{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9};
    const std::uint32_t base = Word(memory.data());
    PutBackGuard guard;
    guard.Read(base + 8, 4);
    guard.Read(base + 4, 4);
    guard.Pointer(base + 12);
    const PutBackRow& row = GetParam();
    EXPECT_EQ(guard.PutBack(base + row.at, row.entry.data(), row.entry.size()), row.taken);
    EXPECT_EQ(memory, row.after);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PutBack,
    testing::Values(
        PutBackRow{"bytes that the build did not read are written", 0, {7, 7, 7, 7}, true,
                   {7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9}},
        PutBackRow{"read bytes put back as they are change nothing", 2, {7, 7, 1, 2, 3, 4, 5, 6}, true,
                   {0, 0, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9}},
        PutBackRow{"a read byte changed refuses the entry, which writes nothing", 0, {7, 7, 7, 7, 1, 2, 3, 4, 5, 0},
                   false, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9}},
        PutBackRow{"the second of two touching reads is read too", 10, {7, 0}, false,
                   {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9}},
        PutBackRow{"a pointer word keeps the replay's address: neither compared nor written", 8,
                   {5, 6, 7, 8, 1, 1, 1, 1}, true, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9}}));

// A 2.0 build's entries items go through the same guard: a group whose vertices are its own
// index array (host block 3) may not have its indices changed by the vertices put back there.
TEST(PutBackVertexEntries, ChangeNoIndexThatTheBuildRead) {
    Recording recording;
    RecordedCall& call = recording.calls.emplace_back();
    MeshSource mesh{1, {}, nullptr};
    MeshGroup group{{}, sizeof(VertexEntry), 1, nullptr, nullptr};
    call.reads = {{HostBlock(3), {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}}, {HostBlock(4), std::vector<std::uint8_t>(36)}};
    ReplayIdentities identities(recording);
    ASSERT_EQ(RebuildHostSide(call, identities), "");
    const std::uint32_t indices = identities.AddressOf(HostBlock(3));
    group.indices = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(indices));
    mesh.groups = &group;
    PutBackGuard read;
    read.Read(indices, 12);
    const std::vector<std::uint8_t> vertices(36, 7);

    for (const std::uint32_t block : {4u, 3u}) {
        group.vertices = reinterpret_cast<const std::uint8_t*>(
            static_cast<std::uintptr_t>(identities.AddressOf(HostBlock(block))));
        call.entries = {{HostBlock(block), sizeof(VertexEntry), sizeof(VertexEntry), vertices, 100}};
        RecordingPasses passes(recording);
        const std::optional<EntriesRefusal> refused = PutBackVertexEntries(call, mesh, identities, read, passes);
        const std::vector<std::uint8_t> there(group.vertices, group.vertices + 12);
        if (block == 4) {
            EXPECT_FALSE(refused) << refused->what;
            EXPECT_EQ(there, std::vector<std::uint8_t>(12, 7));
        } else {
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->at, 100u);
            EXPECT_EQ(there, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
        }
    }
}

}  // namespace
}  // namespace tolm::zgxhost
