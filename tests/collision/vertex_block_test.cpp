// Vertex blocks built by slot 79 from the host's meshes and shared through slots 80 and 81,
// as the host sees them through the driver's interface.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "host/mesh_records.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

// Builds blocks from small and large meshes through the driver and compares their entries, counts
// and references with what the mesh says they must be. A build puts its block in the object's
// first word and clears the second without releasing either, so tests keep the pointers they need
// and give the references back themselves. A block still in the word at the end goes with the
// object in TearDown. This constant fills arguments whose value must make no difference.
constexpr std::uint32_t kIgnored = 0xDEADBEEF;

class VertexBlockTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        object = driver->CreateObject();
        ASSERT_NE(object, nullptr);
    }

    void TearDown() override {
        if (object != nullptr) Release(object);
        ModuleTest::TearDown();
    }

    VertexBlock* Build(const TestMesh& mesh) {
        driver->BuildVertexBlock(mesh.Source(), object, kIgnored);
        return object->vertexBlock;
    }

    // Gives the object's block back and leaves the object without one.
    void Drop(VertexBlock* block) {
        driver->ReleaseVertexBlock(block, object);
        // The driver has taken back the word's reference, so the word must not keep the pointer:
        // the object's own release gives back whatever it finds there.
        object->vertexBlock = nullptr;
    }

    ZGX_obj* object = nullptr;
};

struct BuildCase {
    const char* name;
    std::vector<GroupLayout> groups;
};

// Each index yields one entry, with no merging of repeats: the group with an empty one before it
// brings 3 + 0 + 6 = 9 entries, and the nine repeated indices over six vertices also give 9.
const BuildCase kBuildCases[] = {
    {"no groups", {}},
    {"only empty groups", {{12, 0, {}}, {32, 0, {}}}},
    {"an empty group between two others", {{12, 3, {0, 1, 2}}, {12, 0, {}}, {12, 4, {3, 2, 1, 0, 1, 3}}}},
    {"repeated and unordered indices", {{12, 6, {5, 5, 5, 4, 0, 2, 1, 3, 1}}}},
    {"strides 12, 16 and 32 in one source", {{12, 3, {2, 1, 0}}, {16, 3, {0, 2, 1}}, {32, 5, {4, 0, 3, 1, 2, 4}}}},
};

TEST_F(VertexBlockTest, BlockHoldsEveryGroupsTrianglesInOrderWithOneReference) {
    const TestMesh other = FourTriangleMesh();
    VertexBlock* held = Build(other);
    ASSERT_NE(held, nullptr);
    for (const BuildCase& build : kBuildCases) {
        SCOPED_TRACE(build.name);
        // The held block is put back in the second word for every case, with still only its one
        // reference, so each build has something to clear and a wrong release would show in its
        // count.
        object->secondVertexBlock = held;
        const TestMesh mesh(build.groups);
        VertexBlock* block = Build(mesh);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->refs, 1u);
        EXPECT_EQ(block->count, mesh.ExpectedEntries().size());
        EXPECT_NE(block->data, nullptr) << "even an empty block has its array";
        EXPECT_EQ(EntriesOf(*block), mesh.ExpectedEntries());
        EXPECT_EQ(object->secondVertexBlock, nullptr);
        EXPECT_EQ(held->refs, 1u) << "what the words held before is not released";
        Drop(block);
    }
    object->secondVertexBlock = nullptr;
    Drop(held);
}

// A group of scattered indices in which the array's last vertex, which ends its allocation,
// comes at every place of a run of four entries.
GroupLayout ScatteredGroup(std::uint32_t stride, std::uint32_t triangles) {
    // There are as many vertices as entries. With 0 triangles the loop does not run, so neither
    // the last index nor the remainder is computed from zero.
    const std::uint32_t entries = 3 * triangles;
    GroupLayout layout{stride, entries, std::vector<std::uint32_t>(entries)};
    for (std::uint32_t j = 0; j < entries; ++j) {
        // Every fifth entry is the last vertex. As 5 and 4 share no factor, entries 0, 5, 10 and
        // 15 fall at places 0, 1, 2 and 3 of their runs, where reading past a vertex's 12 bytes
        // could leave the array. The other indices are scattered by a product taken in 64 bits,
        // which cannot wrap, and the remainder keeps them in range.
        layout.indices[j] = j % 5 == 0 ? entries - 1 : static_cast<std::uint32_t>(std::uint64_t{j} * 7919 % entries);
    }
    return layout;
}

// Groups gathered a few entries at a time, in runs of four, and with their vertices fetched
// ahead once a group could reach 4 MiB of vertex data; led by 0 to 3 triangles, so the output
// starts at each place of a 16-byte line.
TEST_F(VertexBlockTest, EveryEntryIsCopiedWhereverTheGroupStartsAndEnds) {
    struct Size {
        const char* name;
        std::uint32_t triangles;
    };
    for (std::uint32_t stride : {12u, 32u}) {
        // One triangle gives 3 entries, 50 give 150 = 37 * 4 + 2, and 119 give 357 = 89 * 4 + 1.
        // The last size is the first whose entries times the stride pass 4 MiB: 116509 triangles
        // at stride 12 and 43691 at stride 32.
        const Size sizes[] = {{"fewer entries than a run of four", 1},
                              {"runs of four and 2 entries after them", 50},
                              {"runs of four and 1 entry after them", 119},
                              {"vertices fetched ahead", (4u << 20) / stride / 3 + 1}};
        for (const Size& size : sizes) {
            // A leading triangle adds 36 bytes of output, so 0 to 3 of them shift the group's
            // start by 0, 4, 8 and 12 bytes modulo 16.
            for (std::uint32_t leading = 0; leading < 4; ++leading) {
                SCOPED_TRACE(testing::Message()
                             << "stride " << stride << ", " << size.name << ", after " << leading << " triangles");
                const TestMesh mesh({ScatteredGroup(12, leading), ScatteredGroup(stride, size.triangles)});
                VertexBlock* block = Build(mesh);
                ASSERT_NE(block, nullptr);
                // The comparison below walks both lists by the length of the first, so the counts
                // must agree before it runs.
                ASSERT_EQ(block->count, 3 * (leading + size.triangles));
                const std::vector<EntryWords> entries = EntriesOf(*block), expected = mesh.ExpectedEntries();
                // Finds only the position of the first difference, which keeps a failure readable
                // when a block has hundreds of thousands of entries.
                const auto [wrong, _] = std::mismatch(entries.begin(), entries.end(), expected.begin());
                EXPECT_EQ(wrong - entries.begin(), std::ssize(entries)) << "the first entry that differs";
                Drop(block);
            }
        }
    }
}

TEST_F(VertexBlockTest, BuildingAgainReplacesTheBlockWithoutReleasingIt) {
    const TestMesh first = FourTriangleMesh();
    const TestMesh second({{20, 3, {0, 1, 2}}});
    VertexBlock* earlier = Build(first);
    VertexBlock* later = Build(second);
    ASSERT_NE(earlier, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later, earlier);
    EXPECT_EQ(earlier->refs, 1u);
    EXPECT_EQ(EntriesOf(*earlier), first.ExpectedEntries());
    EXPECT_EQ(EntriesOf(*later), second.ExpectedEntries());
    // The object's word now holds the later block, which TearDown gives back, so the earlier one
    // is released here by hand.
    driver->ReleaseVertexBlock(earlier, nullptr);
}

// The count runs 1, 3, 1 and then ends with Drop. The two releases in between pass the object and
// then null, and each takes exactly one reference, whichever is passed.
TEST_F(VertexBlockTest, ReferencesAreCountedAndTheLastReleaseEndsTheBlock) {
    const TestMesh mesh = FourTriangleMesh();
    VertexBlock* block = Build(mesh);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(driver->AddRefVertexBlock(block, kIgnored, kIgnored), block);
    EXPECT_EQ(driver->AddRefVertexBlock(block, 0, 0), block);
    EXPECT_EQ(block->refs, 3u);

    driver->ReleaseVertexBlock(block, object);
    driver->ReleaseVertexBlock(block, nullptr);
    EXPECT_EQ(block->refs, 1u);
    EXPECT_EQ(block->count, 12u);
    EXPECT_EQ(EntriesOf(*block), mesh.ExpectedEntries()) << "a shared block stays as built";
    Drop(block);
}

}  // namespace
}  // namespace tolm::test
