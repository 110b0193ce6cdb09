// A seeded soak of whole host sessions: a few hundred thousand host calls in random valid
// orders (drivers made and deleted, cameras set, blocks built, shared and released, objects
// made, read and released with collision data), each checked against a small model of what
// the module must hold, with the heap balanced to zero at the end.
// TOLM_SOAK_CALLS sets the number of calls, TOLM_SOAK_SEED the seed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/matrix4.h"
#include "collision/scene_object.h"
#include "driver/driver_settings.h"
#include "host/camera_desc.h"
#include "host/collision_records.h"
#include "host/driver_interface.h"
#include "host/setup_record.h"
#include "platform/linux/standin_control.h"
#include "tests/abi/driver_slot_expectations.h"
#include "tests/abi/slot_call.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/teardown_model.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/heap_watch.h"
#include "tests/support/host_record.h"
#include "tests/support/host_stand_ins.h"
#include "tests/support/loaded_module.h"

namespace tolm::test {
namespace {

constexpr long kDefaultCalls = 300000;
constexpr long kDefaultSeed = 20261222;
// CreateObject does nothing once this many objects are live, so the session keeps going round
// instead of only growing.
constexpr std::size_t kMostObjects = 24;
// Checked once, before NewNode starts. With 31 live nodes a chain of four can still be added, so
// the list may reach 35.
constexpr std::size_t kMostLiveNodes = 32;
constexpr std::uint32_t kNodeCapacity = 8;
constexpr int kMostHostHeldNodes = 4;
constexpr std::uint32_t kSentinel = 0xDEADBEEF;
// Slots kept out of fixedSlots_. FixedSlot fills every argument with a random word, which would
// not do as an address.
constexpr unsigned kPointerSlots[] = {1, 11, 12, 25, 28, 79, 80, 81, 126};

// A positive number from the environment, the fallback when unset, nothing when malformed.
std::optional<long> EnvironmentNumber(const char* name, long fallback) {
    // The end pointer has to reach the terminator, so "12x" and a lone space both give nothing, as
    // do "0" and "-5". An empty variable counts as unset.
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value <= 0) return std::nullopt;
    return value;
}

// The values double as indices into kWeights, because the distribution returns a position and Step
// casts it back. A new action needs its weight at the same position. The weights add up to 68, so
// kReadBlock with 10 comes in about 15 percent of the steps.
enum Action {
    kCreateDriver,
    kDeleteDriver,
    kDeleteMisused,
    kSetCamera,
    kKeepValues,
    kFixedSlot,
    kCreateObject,
    kBuildBlock,
    kShareBlock,
    kHoldBlock,
    kDropHeldBlock,
    kReadBlock,
    kHangCollisionData,
    kReleaseObject,
};
// How often each action comes, in the order above.
constexpr double kWeights[] = {2, 1, 1, 3, 3, 10, 8, 8, 4, 2, 2, 10, 7, 7};

// An entry lives exactly as long as the model counts a reference: one for each object word that
// names the block and one for each place in held_.
struct BlockModel {
    std::vector<EntryWords> entries;
    std::uint32_t refs;
};

// Mirrors one live object. `first` follows its vertexBlock word and `second` its secondVertexBlock
// word, and each one set accounts for one reference in blocks_. `hung` is set once and keeps
// collision data from being hung twice.
struct ObjectModel {
    ZGX_obj* object = nullptr;
    VertexBlock* first = nullptr;
    VertexBlock* second = nullptr;
    bool hung = false;
    HungCollisionData collision;
};

// Drives the module and a model side by side. Each action picks a target whose state makes the
// call valid, makes the call, checks the answer and updates the model, and CheckBalance then
// compares live block counts and reference counts. Actions that free memory work out the expected
// frees first, since the blocks cannot be read afterwards. All choices come from random_, so
// adding or removing one draw changes the rest of the run for a given seed.
class Soak {
public:
    explicit Soak(std::uint32_t seed) : random_(seed) {
        meshes_.push_back(std::make_unique<TestMesh>(std::vector<GroupLayout>{}));
        meshes_.push_back(std::make_unique<TestMesh>(std::vector<GroupLayout>{{12, 6, {0, 1, 2, 2, 1, 3, 3, 4, 5}}}));
        // Covers a triangle that repeats one vertex, a group with no vertices, and different
        // strides within one mesh.
        meshes_.push_back(std::make_unique<TestMesh>(
            std::vector<GroupLayout>{{16, 4, {3, 3, 3, 0, 1, 2}}, {12, 0, {}}, {20, 5, {4, 0, 1, 2, 3, 4}}}));
        for (int i = 0; i < 3; ++i) meshes_.push_back(RandomMesh());
        for (const SlotExpectation& slot : kDriverSlots) {
            const bool readsPointer =
                std::find(std::begin(kPointerSlots), std::end(kPointerSlots), slot.slot) != std::end(kPointerSlots);
            // FixedSlot compares the answer with slot.value, so only slots expected to answer a
            // value belong here.
            if (slot.answer == Answer::Value && !readsPointer) fixedSlots_.push_back(slot);
        }
    }

    bool Loaded() const { return module_.Loaded(); }
    long Calls() const { return calls_; }

    // An action whose precondition fails returns without a host call, so a step may leave calls_
    // unchanged. The balance is checked even then.
    void Step() {
        switch (static_cast<Action>(pick_(random_))) {
            case kCreateDriver: CreateDriver(); break;
            case kDeleteDriver: DeleteDriver(); break;
            case kDeleteMisused: DeleteMisused(); break;
            case kSetCamera: SetCamera(); break;
            case kKeepValues: KeepValues(); break;
            case kFixedSlot: FixedSlot(); break;
            case kCreateObject: CreateObject(); break;
            case kBuildBlock: BuildBlock(); break;
            case kShareBlock: ShareBlock(false); break;
            case kHoldBlock: ShareBlock(true); break;
            case kDropHeldBlock: DropHeldBlock(); break;
            case kReadBlock: ReadBlock(); break;
            case kHangCollisionData: HangCollisionData(); break;
            case kReleaseObject:
                // The test for empty protects Index, which needs a size of at least 1.
                if (!objects_.empty()) ReleaseObject(Index(objects_.size()));
                break;
        }
        CheckBalance();
    }

    // The host ends its session: every object and held block given back, the driver deleted,
    // and what remains of its collision forest freed by itself.
    void Finish() {
        // DropHeldBlock returns at once without a driver, so without this the loop over held_
        // below would never end.
        if (driver_ == nullptr) CreateDriver();
        while (!objects_.empty() && !::testing::Test::HasFailure()) ReleaseObject(Index(objects_.size()));
        while (!held_.empty() && !::testing::Test::HasFailure()) DropHeldBlock();
        DeleteDriver();
        // Nodes on which the host holds its own reference outlive their members. They must go
        // before the heap is compared with its starting count.
        forest_.FreeSurvivors(HostFree);
        EXPECT_TRUE(blocks_.empty()) << "every block was freed with its last reference";
        EXPECT_EQ(StandInLiveHeapBlocks(), heapBefore_) << "the heap is back where the session began";
        EXPECT_EQ(StandInLiveModuleBlocks(), moduleBefore_);
        EXPECT_EQ(StandInForeignHeapCalls(), 0);
    }

private:
    // Uniform over 0 to size - 1. The size must not be 0: the subtraction would wrap and any index
    // could come back.
    std::size_t Index(std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random_); }
    std::uint32_t Word() { return static_cast<std::uint32_t>(random_()); }
    bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }
    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }

    std::unique_ptr<TestMesh> RandomMesh() {
        // One to four groups with strides of 12 to 32 bytes in steps of 4, 1 to 40 vertices and 0
        // to 59 triangles. The vertex count starts at 1 so that Index always has a valid vertex to
        // choose.
        std::vector<GroupLayout> groups(Index(4) + 1);
        for (GroupLayout& group : groups) {
            group.stride = 12 + 4 * static_cast<std::uint32_t>(Index(6));
            group.vertexCount = static_cast<std::uint32_t>(Index(40)) + 1;
            group.indices.resize(3 * Index(60));
            for (std::uint32_t& index : group.indices) index = static_cast<std::uint32_t>(Index(group.vertexCount));
        }
        return std::make_unique<TestMesh>(std::move(groups));
    }

    // Picks evenly among the objects that fit, or returns null when none does. The pointer leads
    // into objects_, so it holds only until an object is added or erased.
    template <typename Pick>
    ObjectModel* AnyObject(Pick fits) {
        std::vector<ObjectModel*> candidates;
        for (ObjectModel& model : objects_) {
            if (fits(model)) candidates.push_back(&model);
        }
        return candidates.empty() ? nullptr : candidates[Index(candidates.size())];
    }

    // Deleting a driver does not reset the expected values, so a driver made later must still
    // answer with what an earlier one was given. The view-projection address is remembered on
    // first use and must stay the same for the whole session, across drivers too.
    void ExpectKeptValues() {
        EXPECT_EQ(driver_->GetSetupValue(), setupValue_);
        SettingsBlock settings{};
        driver_->GetSettingsBlock(&settings);
        EXPECT_EQ(std::memcmp(&settings, &settings_, sizeof settings), 0) << "the settings block kept";
        EXPECT_EQ(std::memcmp(driver_->GetCameraCopy(), &camera_, sizeof camera_), 0) << "the camera copy kept";
        if (viewProjection_ == nullptr) viewProjection_ = driver_->GetViewProjection();
        EXPECT_EQ(driver_->GetViewProjection(), viewProjection_);
        calls_ += 4;
    }

    void CreateDriver() {
        DriverInterface* made = module_.createDriver();
        ++calls_;
        if (driver_ != nullptr) {
            EXPECT_EQ(made, driver_) << "every caller gets the live driver";
            return;
        }
        ASSERT_NE(made, nullptr);
        driver_ = made;
        // Checked only for a newly made driver; a repeated create returns above.
        EXPECT_EQ(driver_->GetDriverWord(), 0u);
        ++calls_;
        ExpectKeptValues();
    }

    void DeleteDriver() {
        if (driver_ == nullptr) return;
        // The module clears the variable it is given, so it gets a copy and driver_ still holds
        // the address to be kept as stale_. Objects and blocks stay in the model, because they
        // outlive the driver.
        DriverInterface* variable = driver_;
        // Emptied first, so that the count of 0 below shows that a proper delete reports nothing.
        MirvClearRecord();
        module_.deleteDriver(&variable);
        ++calls_;
        EXPECT_EQ(variable, nullptr);
        EXPECT_EQ(MirvRecordedCallCount(), 0u);
        stale_ = driver_;
        driver_ = nullptr;
    }

    void DeleteMisused() {
        if (driver_ == nullptr) return;
        // A copy of a deleted driver, unless the new one took its address; else no driver at all.
        DriverInterface* variable = stale_ != driver_ ? stale_ : nullptr;
        MirvClearRecord();
        module_.deleteDriver(&variable);
        EXPECT_EQ(variable, nullptr);
        const auto calls = HostCalls();
        // Must stop here on a wrong count, since the next line reads the first call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(IsMisuseReport(calls[0]));
        EXPECT_EQ(module_.createDriver(), driver_) << "the live driver survives a misused delete";
        calls_ += 2;
    }

    void SetCamera() {
        if (driver_ == nullptr) return;
        CameraDesc camera{};
        camera.position = {Uniform(-100, 100), Uniform(-100, 100), Uniform(-100, 100)};
        camera.fieldOfView = Uniform(0.1f, 3);
        camera.nearPlane = Uniform(0.1f, 10);
        // Adding at least 1 keeps the far plane beyond the near one.
        camera.farPlane = camera.nearPlane + Uniform(1, 1000);
        camera.aspect = Uniform(0.5f, 2);
        camera.unread28 = Uniform(-1, 1);
        // Now and then a degenerate camera: its infinities and NaNs are the module's answer.
        camera.direction = Chance(5) ? Float3{0, 0, 0} : Float3{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
        camera.up = {Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
        driver_->SetCamera(&camera);
        ++calls_;
        camera_ = camera;
        ExpectKeptValues();
    }

    void KeepValues() {
        if (driver_ == nullptr) return;
        if (Chance(50)) {
            HostSetupRecord record{};
            std::memset(record.hostData, 0xEE, sizeof record.hostData);
            record.setupValue = Word();
            EXPECT_EQ(driver_->Setup(&record), 1u);
            setupValue_ = record.setupValue;
        } else {
            // The kept block is itself refilled, so it serves both as the argument and as the
            // value expected back.
            for (std::uint32_t& word : settings_.words) word = Word();
            driver_->SetSettingsBlock(&settings_);
        }
        ++calls_;
        ExpectKeptValues();
    }

    void FixedSlot() {
        if (driver_ == nullptr) return;
        const SlotExpectation& slot = fixedSlots_[Index(fixedSlots_.size())];
        // The arguments are random because the answer must not depend on them.
        std::vector<std::uint32_t> args(slot.argCount);
        for (std::uint32_t& arg : args) arg = Word();
        const SlotOutcome outcome = CallSlot(driver_, slot.slot, args);
        ++calls_;
        EXPECT_EQ(outcome.eax, slot.value) << "slot " << slot.slot;
        EXPECT_EQ(outcome.stackDelta, 0) << "slot " << slot.slot;
        MirvClearRecord();  // the enumeration slots' texts
    }

    void CreateObject() {
        if (driver_ == nullptr || objects_.size() >= kMostObjects) return;
        ZGX_obj* object = driver_->CreateObject();
        ++calls_;
        ASSERT_NE(object, nullptr);
        const ObjectWords cleared{};
        EXPECT_EQ(std::memcmp(static_cast<ObjectWords*>(object), &cleared, sizeof cleared), 0) << "words cleared";
        objects_.emplace_back().object = object;
    }

    void BuildBlock() {
        if (driver_ == nullptr) return;
        // Only an object with both words free will do. A build overwrites both, so a reference
        // held in either would be lost and the count would never reach zero.
        ObjectModel* target = AnyObject([](const ObjectModel& m) { return m.first == nullptr && m.second == nullptr; });
        if (target == nullptr) return;
        const TestMesh& mesh = *meshes_[Index(meshes_.size())];
        // One build in five starts with a stale second word. The model leaves `second` null, and
        // the check after the call demands that the build cleared the word.
        if (Chance(20)) target->object->secondVertexBlock = kLeftoverBlock;
        driver_->BuildVertexBlock(mesh.Source(), target->object, Word());
        ++calls_;
        VertexBlock* block = target->object->vertexBlock;
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(target->object->secondVertexBlock, nullptr);
        EXPECT_EQ(block->refs, 1u);
        EXPECT_EQ(EntriesOf(*block), mesh.ExpectedEntries());
        blocks_[block] = {mesh.ExpectedEntries(), 1};
        target->first = block;
    }

    // Another reference to some object's block, for a second object's word or for the host.
    void ShareBlock(bool forTheHost) {
        if (driver_ == nullptr) return;
        // Owner and target may be the same object. Its two words then name one block with two
        // references, and releasing the object frees the block only at the second word.
        ObjectModel* owner = AnyObject([](const ObjectModel& m) { return m.first != nullptr || m.second != nullptr; });
        ObjectModel* target = AnyObject([](const ObjectModel& m) { return m.second == nullptr; });
        if (owner == nullptr || (target == nullptr && !forTheHost)) return;
        VertexBlock* block = owner->first != nullptr ? owner->first : owner->second;
        EXPECT_EQ(driver_->AddRefVertexBlock(block, Word(), Word()), block);
        ++calls_;
        ++blocks_[block].refs;
        if (forTheHost) {
            held_.push_back(block);
        } else {
            // AddRefVertexBlock is given no object, so the host's side stores the pointer itself,
            // in the model and in the real word alike.
            target->second = block;
            target->object->secondVertexBlock = block;
        }
    }

    // Adds to `frees` what the release of one reference frees, and keeps the model's count.
    void ExpectGivenBack(VertexBlock* block, std::vector<void*>& frees) {
        // With two references the first call only lowers the count to 1; the next reaches 0 and
        // expects the data and then the block, in that order. The entry is erased so that
        // CheckBalance does not read the freed block's count.
        const auto model = blocks_.find(block);
        ASSERT_NE(model, blocks_.end());
        if (--model->second.refs != 0) return;
        frees.push_back(block->data);
        frees.push_back(block);
        blocks_.erase(model);
    }

    void DropHeldBlock() {
        if (driver_ == nullptr || held_.empty()) return;
        const std::size_t index = Index(held_.size());
        VertexBlock* block = held_[index];
        // A block may stand in held_ several times. Erasing by position gives back just one of
        // those references.
        held_.erase(held_.begin() + static_cast<long>(index));
        std::vector<void*> expected;
        ExpectGivenBack(block, expected);
        // Throws away frees seen earlier, so that the comparison below covers this one release.
        frees_.Take();
        driver_->ReleaseVertexBlock(block, nullptr);
        ++calls_;
        EXPECT_EQ(frees_.Take(), expected);
    }

    void ReadBlock() {
        ObjectModel* reader = AnyObject([](const ObjectModel&) { return true; });
        if (reader == nullptr) return;
        // Reads go by the first word alone: an object that holds only a second block is expected
        // to read as empty. Three entries make one triangle.
        const std::vector<EntryWords>* entries = reader->first == nullptr ? nullptr : &blocks_[reader->first].entries;
        const std::uint32_t triangles = entries == nullptr ? 0 : static_cast<std::uint32_t>(entries->size() / 3);
        if (Chance(30)) {
            // The two-call protocol: ask with capacity 0, then read with the count given.
            BlockRequest ask{kSentinel, kWholeBlock, 0, nullptr};
            EXPECT_EQ(DoCommand(reader->object, CMD_GET_BLOCK_DATA, &ask), 0u);
            ++calls_;
            // An empty block counts as filled even with capacity 0, since there was nothing left
            // to copy.
            EXPECT_EQ(ask.filled, triangles == 0 ? 1u : 0u);
            EXPECT_EQ(ask.triangles, triangles);
        }
        // For a block of 5 triangles the choices are 0, 4, 5, 8 and the largest word. The test for
        // zero keeps triangles - 1 from wrapping on an empty block.
        const std::uint32_t capacities[] = {0, triangles == 0 ? 0 : triangles - 1, triangles, triangles + 3,
                                            0xFFFFFFFF};
        const std::uint32_t capacity = capacities[Index(std::size(capacities))];
        const std::uint32_t kind = Chance(5) ? Word() | 1 : kWholeBlock;
        // The module writes whole triangles of the block only; one more shows any overrun.
        std::vector<std::uint32_t> buffer(9 * (std::min(capacity, triangles) + 1), kSentinel);
        // The buffer is sized by the smaller of capacity and triangles, so the largest capacity
        // costs no memory. With 5 triangles and capacity 8 it has 54 words, of which 45 are to be
        // written and 9 must keep the sentinel.
        BlockRequest request{kSentinel, kind, capacity, buffer.data()};
        const BlockRequest before = request;
        MirvClearRecord();
        const std::uint32_t result = DoCommand(reader->object, CMD_GET_BLOCK_DATA, &request);
        ++calls_;
        // A read copies everything or nothing. For 5 triangles, capacity 4 returns 4 with `filled`
        // 0, while capacity 5 or more returns 180, the bytes copied, with `filled` 1.
        const std::size_t copied = kind == kWholeBlock && capacity >= triangles ? 9 * triangles : 0;
        if (kind != kWholeBlock) {
            EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0) << "the request keeps its values";
            EXPECT_EQ(MirvRecordedCallCount(), 1u) << "the unsupported kind is reported";
        } else if (capacity < triangles) {
            EXPECT_EQ(result, capacity);
            EXPECT_EQ(request.filled, 0u);
            EXPECT_EQ(request.triangles, triangles);
        } else {
            EXPECT_EQ(result, 36 * triangles);
            EXPECT_EQ(request.filled, 1u);
            EXPECT_EQ(request.triangles, triangles);
            // `entries` is null for an object without a first block, and then nothing was copied
            // either.
            if (copied != 0) {
                EXPECT_EQ(std::memcmp(buffer.data(), entries->data(), 4 * copied), 0);
            }
        }
        EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<long>(copied), buffer.end(), [](std::uint32_t word) {
            return word == kSentinel;
        })) << "nothing written past the copied triangles";
    }

    bool HasRoom(int node) const { return forest_[node].live && forest_[node].members.size() < kNodeCapacity; }

    // Returns a forest index, or -1 when no live node has a free place; callers take -1 as "no
    // node".
    int NodeWithRoom() {
        std::vector<int> candidates;
        for (int node : liveNodes_) {
            if (HasRoom(node)) candidates.push_back(node);
        }
        return candidates.empty() ? -1 : candidates[Index(candidates.size())];
    }

    // A node of the host's own: at the top, under a node with room, or under a new chain of
    // its own that empties with it. At times the host holds a reference of its own, so such
    // a node outlives its members.
    int NewNode(int depth = 0) {
        // At the outer level 40 percent start a new chain, 30 percent look for a node with room
        // and 30 percent go to the top. At depth 3 the first share falls through to the second
        // branch, which limits a chain to four nodes. Finding no room also means the top.
        const int choice = static_cast<int>(Index(100));
        int parent = -1;
        if (choice < 40 && depth < 3) {
            parent = NewNode(depth + 1);
        } else if (choice < 70) {
            parent = NodeWithRoom();
        }
        CollisionNode* parentNode = parent < 0 ? nullptr : forest_[parent].node;
        // Few enough that the forest keeps emptying.
        const bool hostHoldsIt = hostHeldNodes_ < kMostHostHeldNodes && Chance(15);
        hostHeldNodes_ += hostHoldsIt ? 1 : 0;
        CollisionNode* node = MakeNode(parentNode, hostHoldsIt ? 1 : 0, kNodeCapacity, Chance(70));
        if (parentNode != nullptr) {
            // The real reference count and the model's member list must change together, or the
            // predicted teardown would free the parent too early or too late.
            ++parentNode->refs;
            forest_.Joined(parent, &node->link);
        }
        liveNodes_.push_back(forest_.Add(node, parent));
        return liveNodes_.back();
    }

    void HangCollisionData() {
        ObjectModel* target = AnyObject([](const ObjectModel& m) { return !m.hung; });
        if (target == nullptr) return;
        HungCollisionData& hung = target->collision;
        hung.aux = HangAuxEntries(*target->object, Index(3));
        std::vector<void*> items(Index(3));
        // Drawn with repetition, so the same store item may hang on one object twice.
        for (void*& item : items) item = &storeItems[Index(std::size(storeItems))];
        hung.spo = HangSpoItems(*target->object, items);
        if (Chance(75)) {
            const int choice = static_cast<int>(Index(100));
            int node = -1;
            // Of the records hung, 20 percent get no node, 40 percent look for one with room and
            // 40 percent make a new one. At the limit on live nodes, the last share looks for room
            // as well.
            if (choice >= 20) node = choice < 60 || liveNodes_.size() >= kMostLiveNodes ? NodeWithRoom() : NewNode();
            CollisionNode* collisionNode = node < 0 ? nullptr : forest_[node].node;
            hung.record = HangRecord(*target->object, collisionNode, Chance(50) ? kDesignTemplate : nullptr);
            if (collisionNode != nullptr) {
                ++collisionNode->refs;
                forest_.Joined(node, &hung.record->link);
            }
            // Kept as a forest index, -1 included, so the teardown model can find the node when
            // the object is released.
            hung.node = node;
        }
        target->hung = true;
    }

    void ReleaseObject(std::size_t index) {
        // A copy, because the entry is erased before the call while its pointers and collision
        // data are still needed for the predictions.
        const ObjectModel released = objects_[index];
        objects_.erase(objects_.begin() + static_cast<long>(index));
        std::vector<void*> expected;
        if (released.first != nullptr) ExpectGivenBack(released.first, expected);
        if (released.second != nullptr) ExpectGivenBack(released.second, expected);
        // Must run before the real release. It also brings forest_ to the state expected
        // afterwards, which the pruning and matching of nodes below rely on.
        const std::vector<void*> teardown = ExpectedTeardownFrees(released.collision, forest_);
        expected.insert(expected.end(), teardown.begin(), teardown.end());
        const std::vector<ExpectedHostCall> hostCalls = ExpectedTeardownCalls(released.collision, released.object);
        MirvClearRecord();
        frees_.Take();
        Release(released.object);
        ++calls_;
        EXPECT_EQ(frees_.Take(), expected) << "the blocks freed, in order";
        EXPECT_TRUE(HostHeard(hostCalls)) << "the store's items and the design template, in order";
        // Nodes the model counts as freed must leave the list first, since CheckBalance reads the
        // members of every node listed.
        std::erase_if(liveNodes_, [this](int node) { return !forest_[node].live; });
        for (int node : liveNodes_) EXPECT_TRUE(forest_.Matches(node)) << "node " << node << " as the model holds it";
    }

    void CheckBalance() {
        // Each vertex block takes two heap blocks, itself and its data, matching the two frees in
        // ExpectGivenBack.
        long heapBlocks = 2 * static_cast<long>(blocks_.size());
        for (const ObjectModel& model : objects_) {
            const HungCollisionData& hung = model.collision;
            // One heap block for each aux entry, each spo item and the record: two entries, one
            // item and a record add 4.
            heapBlocks += static_cast<long>(hung.aux.size() + hung.spo.size()) + (hung.record != nullptr ? 1 : 0);
        }
        for (int node : liveNodes_) {
            const CollisionNode* collisionNode = forest_[node].node;
            heapBlocks += 1 + (collisionNode->members != nullptr) + (collisionNode->bufferA != nullptr) +
                          (collisionNode->bufferB != nullptr);
        }
        EXPECT_EQ(StandInLiveHeapBlocks() - heapBefore_, heapBlocks) << "live process-heap blocks after " << calls_;
        // Objects and the driver count as module blocks and not as process-heap blocks, so they
        // are compared separately.
        EXPECT_EQ(StandInLiveModuleBlocks() - moduleBefore_,
                  static_cast<long>(objects_.size()) + (driver_ != nullptr ? 1 : 0))
            << "the driver and the objects, after " << calls_;
        for (const auto& [block, model] : blocks_) EXPECT_EQ(block->refs, model.refs);
    }

    // Declared before module_ so that both counts are taken before the module is loaded; members
    // are initialized in order of declaration.
    const long heapBefore_ = StandInLiveHeapBlocks();
    const long moduleBefore_ = StandInLiveModuleBlocks();
    LoadedModule module_;
    // Declared after module_ and so destroyed before it, which detaches the observer while the
    // module is still loaded.
    HeapWatch frees_;
    std::mt19937 random_;
    std::discrete_distribution<int> pick_{std::begin(kWeights), std::end(kWeights)};
    std::vector<std::unique_ptr<TestMesh>> meshes_;
    std::vector<SlotExpectation> fixedSlots_;
    long calls_ = 0;

    DriverInterface* driver_ = nullptr;
    DriverInterface* stale_ = nullptr;
    // The zeros here and in the next two members are already expectations: the first driver of a
    // fresh module must answer with them.
    std::uint32_t setupValue_ = 0;
    SettingsBlock settings_{};
    CameraDesc camera_{};
    const Matrix4* viewProjection_ = nullptr;
    std::vector<ObjectModel> objects_;
    std::map<VertexBlock*, BlockModel> blocks_;
    std::vector<VertexBlock*> held_;  // references the host holds itself
    ForestModel forest_;
    std::vector<int> liveNodes_;
    int hostHeldNodes_ = 0;
};

TEST(SessionSoak, RandomValidHostCallsAgreeWithTheModelAndEndWithTheHeapBalanced) {
    const std::optional<long> calls = EnvironmentNumber("TOLM_SOAK_CALLS", kDefaultCalls);
    const std::optional<long> seed = EnvironmentNumber("TOLM_SOAK_SEED", kDefaultSeed);
    ASSERT_TRUE(calls) << "TOLM_SOAK_CALLS must be a positive number of host calls";
    ASSERT_TRUE(seed) << "TOLM_SOAK_SEED must be a positive number";
    SCOPED_TRACE("seed " + std::to_string(*seed) + "; TOLM_SOAK_SEED=" + std::to_string(*seed) + " repeats the run");
    StandInResetCounters();
    // Built after the counters are reset, because its members take their starting counts at once.
    // Only the low 32 bits of the seed are used.
    Soak soak(static_cast<std::uint32_t>(*seed));
    ASSERT_TRUE(soak.Loaded());
    while (soak.Calls() < *calls && !HasFailure()) soak.Step();
    // Runs after a failure too, but its release loops then stop early.
    soak.Finish();
    RecordProperty("host_calls", std::to_string(soak.Calls()));
}

}  // namespace
}  // namespace tolm::test
