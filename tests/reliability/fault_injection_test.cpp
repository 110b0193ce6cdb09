// A whole host session, run once for every allocation that the module makes in it, with that
// one allocation failed: the call is refused the way the host can see (no driver, no object,
// or an object without a block), leaks nothing, works again with memory available, and the
// session ends with the heap balanced.
#include <cctype>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "driver/driver_settings.h"
#include "host/camera_desc.h"
#include "host/collision_records.h"
#include "host/driver_interface.h"
#include "host/setup_record.h"
#include "platform/linux/standin_control.h"
#include "tests/camera/camera_examples.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/host_record.h"
#include "tests/support/host_stand_ins.h"
#include "tests/support/loaded_module.h"

namespace tolm::test {
namespace {

// Not zero, so that a kept value can be told from the zeroed state of a fresh module.
constexpr std::uint32_t kSetupValue = 0x5E7u;

// What the host holds between the calls of its session.
struct Session {
    LoadedModule module;
    DriverInterface* driver = nullptr;
    ZGX_obj* objects[3] = {};
    const TestMesh twoGroups{{{12, 4, {0, 1, 2, 3, 2, 1}}, {16, 3, {2, 0, 1}}}};
    const TestMesh empty{{}};
    const TestMesh fourTriangles = FourTriangleMesh();
    SettingsBlock settings{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    // Set by the step that releases object 1 and freed by ExpectBalancedEnd, not by the module.
    CollisionNode* keptParent = nullptr;  // the host keeps it alive through a member of its own
    MembershipLink parentsOwnMember{};
};

// What the host sees when the step's allocation fails.
enum class Refusal { NoDriver, NoObject, NoBlock };

// RunSession takes a step in the order prepare, call, expectDone. At the step under failure, call
// runs twice, first refused and then with memory, while prepare runs once; so a call must be
// repeatable after a refusal, and work that must not be doubled belongs in prepare.
struct SessionStep {
    const char* name;
    // EveryAllocation makes one test for each of these, and
    // SessionMakesExactlyTheAllocationsItsStepsName holds the figure to the real count; a figure
    // too low would leave an allocation that is never failed.
    int allocations;                        // the module's own allocations in the call
    Refusal refusal;                        // when one of them fails
    // An index into Session::objects, used by the NoObject and NoBlock refusals; -1 marks rows
    // where neither applies.
    int object;                             // the object the call makes or builds on
    std::function<void(Session&)> prepare;  // the host's own work before the call, never failed
    std::function<void(Session&)> call;
    // Called without a test for emptiness, unlike prepare, so a row with nothing to check still
    // needs an empty lambda.
    std::function<void(Session&)> expectDone;  // after the call with memory available
};

void ExpectBlockHolds(const ZGX_obj* object, const TestMesh& mesh) {
    ASSERT_NE(object->vertexBlock, nullptr);
    // Object 0 has a leftover value put here before its build, so this also shows that building
    // clears it.
    EXPECT_EQ(object->secondVertexBlock, nullptr);
    EXPECT_EQ(object->vertexBlock->refs, 1u);
    EXPECT_EQ(EntriesOf(*object->vertexBlock), mesh.ExpectedEntries());
}

// Runs once after the values are set and again after the driver was deleted and created anew, so
// the values must outlive the driver.
void ExpectKeptValues(Session& s) {
    EXPECT_EQ(s.driver->GetSetupValue(), kSetupValue);
    SettingsBlock settings{};
    s.driver->GetSettingsBlock(&settings);
    EXPECT_EQ(std::memcmp(&settings, &s.settings, sizeof settings), 0);
    EXPECT_EQ(std::memcmp(s.driver->GetCameraCopy(), &kAxisAlignedCamera, sizeof kAxisAlignedCamera), 0);
}

void CreateObject(Session& s, int index) { s.objects[index] = s.driver->CreateObject(); }
void ExpectObject(Session& s, int index) { ASSERT_NE(s.objects[index], nullptr); }

// The call's answer is not looked at: success and refusal are read from the object's block
// pointers.
void Build(Session& s, int index, const TestMesh& mesh) {
    s.driver->BuildVertexBlock(mesh.Source(), s.objects[index], 0);
}

// The rows form one session and depend on their order: object 1 can share object 0's block only
// once that is built, for example. The list is built on first use and then shared, so an index
// kept in a FailurePoint means the same step everywhere.
const std::vector<SessionStep>& SessionSteps() {
    // One step a row: its name and allocation figures on the first line, then what it does
    // and what it checks.
    // clang-format off
    static const std::vector<SessionStep> steps = {
        {"create the driver", 1, Refusal::NoDriver, -1, {},
         [](Session& s) { s.driver = s.module.createDriver(); },
         [](Session& s) {
             ASSERT_NE(s.driver, nullptr);
             EXPECT_EQ(s.driver->GetDriverWord(), 0u);
         }},
        {"keep a setup value and settings, set a camera", 0, {}, -1, {},
         [](Session& s) {
             HostSetupRecord record{};
             record.setupValue = kSetupValue;
             s.driver->Setup(&record);
             s.driver->SetSettingsBlock(&s.settings);
             s.driver->SetCamera(&kAxisAlignedCamera);
         },
         ExpectKeptValues},
        {"create object 0", 1, Refusal::NoObject, 0, {}, [](Session& s) { CreateObject(s, 0); },
         [](Session& s) { ExpectObject(s, 0); }},
        {"build object 0's block from two groups", 2, Refusal::NoBlock, 0,
         [](Session& s) { s.objects[0]->secondVertexBlock = kLeftoverBlock; },
         [](Session& s) { Build(s, 0, s.twoGroups); },
         [](Session& s) { ExpectBlockHolds(s.objects[0], s.twoGroups); }},
        {"create object 1", 1, Refusal::NoObject, 1, {}, [](Session& s) { CreateObject(s, 1); },
         [](Session& s) { ExpectObject(s, 1); }},
        {"build object 1's block from an empty mesh", 2, Refusal::NoBlock, 1, {},
         [](Session& s) { Build(s, 1, s.empty); },
         [](Session& s) { ExpectBlockHolds(s.objects[1], s.empty); }},
        {"share object 0's block with object 1", 0, {}, -1, {},
         [](Session& s) {
             // The added reference takes the count from 1 to 2 and is held by secondVertexBlock,
             // so releasing object 1 later gives it back.
             s.objects[1]->secondVertexBlock = s.driver->AddRefVertexBlock(s.objects[0]->vertexBlock, 0, 0);
         },
         [](Session& s) { EXPECT_EQ(s.objects[0]->vertexBlock->refs, 2u); }},
        {"read object 0's triangles with the two-call protocol", 0, {}, -1, {},
         [](Session& s) {
             // The first request has no buffer and room for no triangles; the object answers by
             // putting the number it has in ask.triangles.
             BlockRequest ask{0xDEADBEEF, kWholeBlock, 0, nullptr};
             DoCommand(s.objects[0], CMD_GET_BLOCK_DATA, &ask);
             // Three entries of 12 bytes make a triangle, hence 36 bytes each: 3 triangles would
             // need 9 entries and answer 108.
             std::vector<VertexEntry> triangles(3 * ask.triangles);
             BlockRequest read{0xDEADBEEF, kWholeBlock, ask.triangles, triangles.data()};
             EXPECT_EQ(DoCommand(s.objects[0], CMD_GET_BLOCK_DATA, &read), ask.triangles * 36);
             EXPECT_EQ(read.filled, 1u);
             EXPECT_EQ(std::memcmp(triangles.data(), s.objects[0]->vertexBlock->data, triangles.size() * 12), 0);
         },
         [](Session&) {}},
        {"release object 1 with lists and a record on a two-node chain", 0, {}, -1,
         [](Session& s) {
             HangAuxEntries(*s.objects[1], 2);
             HangSpoItems(*s.objects[1], {&storeItems[0], &storeItems[1]});
             // Two references, one for the host and one for the child node made below. The release
             // must lower this count to 1 and leave the parent alive.
             s.keptParent = MakeNode(nullptr, 2);
             AddMember(*s.keptParent, &s.parentsOwnMember);
             HangRecord(*s.objects[1], MakeNode(s.keptParent, 1), kDesignTemplate);
             // Last in the preparation, so that the three calls counted afterwards come from the
             // release alone.
             MirvClearRecord();
         },
         [](Session& s) { Release(s.objects[1]); },
         [](Session& s) {
             EXPECT_EQ(s.objects[0]->vertexBlock->refs, 1u) << "object 1 gave its shared reference back";
             EXPECT_EQ(HostCalls().size(), 3u) << "two store items and the design template";
             EXPECT_EQ(s.keptParent->refs, 1u);
         }},
        {"delete the driver", 0, {}, -1, {}, [](Session& s) { s.module.deleteDriver(&s.driver); },
         [](Session& s) { EXPECT_EQ(s.driver, nullptr); }},
        {"create the driver again", 1, Refusal::NoDriver, -1, {},
         [](Session& s) { s.driver = s.module.createDriver(); },
         [](Session& s) {
             ASSERT_NE(s.driver, nullptr);
             ExpectKeptValues(s);
         }},
        {"create object 2", 1, Refusal::NoObject, 2, {}, [](Session& s) { CreateObject(s, 2); },
         [](Session& s) { ExpectObject(s, 2); }},
        {"build object 2's block from four triangles", 2, Refusal::NoBlock, 2, {},
         [](Session& s) { Build(s, 2, s.fourTriangles); },
         [](Session& s) { ExpectBlockHolds(s.objects[2], s.fourTriangles); }},
        {"release object 2 with a record on the kept node", 0, {}, -1,
         [](Session& s) {
             // The record about to be hung needs a reference of its own: the count goes from 1 to
             // 2 here, for the release to give back.
             ++s.keptParent->refs;
             HangRecord(*s.objects[2], s.keptParent);
         },
         [](Session& s) { Release(s.objects[2]); },
         [](Session& s) { EXPECT_EQ(Members(*s.keptParent), std::vector<MembershipLink*>{&s.parentsOwnMember}); }},
        {"release object 0", 0, {}, -1, {}, [](Session& s) { Release(s.objects[0]); }, [](Session&) {}},
        {"delete the driver for good", 0, {}, -1, {}, [](Session& s) { s.module.deleteDriver(&s.driver); },
         [](Session& s) { EXPECT_EQ(s.driver, nullptr); }},
    };
    // clang-format on
    return steps;
}

// The allocation made `allocation`-th within the call of step `step`.
struct FailurePoint {
    std::size_t step;
    int allocation;

    friend void PrintTo(const FailurePoint& point, std::ostream* out) {
        *out << "allocation " << point.allocation << " of step " << point.step;
    }
};

// The steps' figures 1, 1, 2, 1, 2, 1, 1 and 2 add up to 11 points. The step at index 3 has 2 and
// gives {3, 0} and {3, 1}; a step with 0 gives none.
std::vector<FailurePoint> EveryAllocation() {
    std::vector<FailurePoint> points;
    for (std::size_t i = 0; i < SessionSteps().size(); ++i) {
        for (int allocation = 0; allocation < SessionSteps()[i].allocations; ++allocation) {
            points.push_back({i, allocation});
        }
    }
    return points;
}

struct Balance {
    // The initialisers read the counters, so declaring a Balance takes the snapshot; it has to
    // stand after prepare and before the call being measured.
    long heapBlocks = StandInLiveHeapBlocks();
    long moduleBlocks = StandInLiveModuleBlocks();
};

// A build allocates twice, so when the second allocation fails the first must be given back; the
// comparison with the earlier balance shows that.
void ExpectRefused(const SessionStep& step, Session& s, const Balance& before) {
    EXPECT_EQ(StandInLiveModuleBlocks(), before.moduleBlocks) << "nothing kept from the module's allocator";
    EXPECT_EQ(StandInLiveHeapBlocks(), before.heapBlocks) << "nothing kept from the process heap";
    EXPECT_EQ(MirvRecordedCallCount(), 0u) << "a failure is never reported to the host";
    switch (step.refusal) {
        case Refusal::NoDriver: EXPECT_EQ(s.driver, nullptr); break;
        case Refusal::NoObject: EXPECT_EQ(s.objects[step.object], nullptr); break;
        case Refusal::NoBlock: {
            ZGX_obj* object = s.objects[step.object];
            EXPECT_EQ(object->vertexBlock, nullptr);
            // For object 0 this was set to a leftover value beforehand, so even a refused build
            // has to clear it.
            EXPECT_EQ(object->secondVertexBlock, nullptr);
            // The object answers as one with an empty block.
            std::uint32_t untouched = 0xCDCDCDCD;
            // Offers room for 5 triangles but passes a single word, since an empty block must
            // write nothing. The count comes back as 0, not 5.
            BlockRequest request{0xDEADBEEF, kWholeBlock, 5, &untouched};
            EXPECT_EQ(DoCommand(object, CMD_GET_BLOCK_DATA, &request), 0u);
            EXPECT_EQ(request.filled, 1u);
            EXPECT_EQ(request.triangles, 0u);
            EXPECT_EQ(untouched, 0xCDCDCDCDu);
            break;
        }
    }
}

class FaultInjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        StandInResetCounters();
        ASSERT_TRUE(session.module.Loaded()) << session.module.Error();
        MirvClearRecord();
    }

    void TearDown() override { StandInFailAllocation(-1); }

    // Runs the whole session, failing one allocation of one step if asked; returns the number
    // of allocations that each step's call made with memory available.
    std::vector<long> RunSession(const FailurePoint* failure) {
        std::vector<long> allocations;
        const std::vector<SessionStep>& steps = SessionSteps();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const SessionStep& step = steps[i];
            SCOPED_TRACE(std::string("step ") + std::to_string(i) + ": " + step.name);
            if (step.prepare) step.prepare(session);
            if (failure != nullptr && failure->step == i) {
                const Balance before;
                MirvClearRecord();
                const long made = StandInAllocationCount();
                // Counted from here, so 0 is the next allocation. It has to come after prepare,
                // whose own work must not use up the failure.
                StandInFailAllocation(failure->allocation);
                step.call(session);
                StandInFailAllocation(-1);
                // Failed attempts count too: to fail allocation 1, the second one, at least 2 must
                // have been tried. A smaller number means that the step's figure is too high.
                EXPECT_GT(StandInAllocationCount() - made, failure->allocation) << "the failed allocation was made";
                ExpectRefused(step, session, before);
                // The same call again, now with memory.
            }
            const long made = StandInAllocationCount();
            step.call(session);
            allocations.push_back(StandInAllocationCount() - made);
            step.expectDone(session);
            // Later steps use what this one made and could read null pointers. The returned list
            // is then shorter than the list of steps.
            if (HasFatalFailure()) break;
        }
        return allocations;
    }

    void ExpectBalancedEnd() {
        if (session.keptParent != nullptr) {
            for (void* block : NodeBlocks(session.keptParent)) HostFree(block);
        }
        EXPECT_EQ(StandInLiveHeapBlocks(), heapBefore) << "every block of the session is back on the heap";
        EXPECT_EQ(StandInLiveModuleBlocks(), 0);
        EXPECT_EQ(StandInForeignHeapCalls(), 0);
    }

    // Declared before session, so the count is taken before the module is loaded.
    long heapBefore = StandInLiveHeapBlocks();
    Session session;
};

TEST_F(FaultInjectionTest, SessionMakesExactlyTheAllocationsItsStepsName) {
    const std::vector<long> allocations = RunSession(nullptr);
    ASSERT_EQ(allocations.size(), SessionSteps().size());
    for (std::size_t i = 0; i < allocations.size(); ++i) {
        EXPECT_EQ(allocations[i], SessionSteps()[i].allocations) << SessionSteps()[i].name;
    }
    ExpectBalancedEnd();
}

class EveryAllocationFailsOnce : public FaultInjectionTest, public ::testing::WithParamInterface<FailurePoint> {};

TEST_P(EveryAllocationFailsOnce, CallIsRefusedCleanlyAndWorksAgainWithMemory) {
    RunSession(&GetParam());
    ExpectBalancedEnd();
}

std::string FailurePointName(const ::testing::TestParamInfo<FailurePoint>& info) {
    std::string name =
        "step" + std::to_string(info.param.step) + "_allocation" + std::to_string(info.param.allocation) + "_";
    for (char c : std::string(SessionSteps()[info.param.step].name)) {
        // GoogleTest names take letters, digits and underscores, so step 3 with allocation 1
        // becomes step3_allocation1_build_object_0_s_block_from_two_groups. The cast is needed
        // because isalnum is undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(HostSession, EveryAllocationFailsOnce, ::testing::ValuesIn(EveryAllocation()),
                         FailurePointName);

}  // namespace
}  // namespace tolm::test
