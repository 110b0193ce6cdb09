// Host sessions for recording and replay, run against the module named on the command line
// (the tracing build, with TOLM_RECORD set by the test):
//   every-slot  every driver and object slot, with varied arguments; the module's own camera
//               copy handed back to SetCamera; a block read back; a release with collision data
//   hierarchy   a release of a hierarchy of 100,000 nodes whose members are shared
//   far-inside  the middle of a host block longer than 128 bytes given to the module before
//               any call reads the block, and again after
//   crash       a few calls, then the host dies without unloading the module
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/camera_desc.h"
#include "host/collision_records.h"
#include "host/driver_interface.h"
#include "host/object_interface.h"
#include "host/settings_block.h"
#include "host/setup_record.h"
#include "tests/abi/slot_call.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/test_mesh.h"
#include "tools/module_loader/module_loader.h"

namespace tolm::test {
namespace {

constexpr unsigned kDriverSlots = 178;
constexpr unsigned kSlot54 = 54;  // answers a float

ObjectInterface& TableOf(ZGX_obj* object) { return *reinterpret_cast<ObjectInterface*>(object); }

// The driver slots that take records, each called as a host would; the rest by their numbers.
void CallEveryDriverSlot(DriverInterface* driver, const std::vector<unsigned>& arities) {
    for (unsigned slot = 0; slot < kDriverSlots; ++slot) {
        if (slot == 1 || slot == 11 || slot == 12 || slot == 25 || slot == 28 || (slot >= 78 && slot <= 81) ||
            slot == 126) {
            continue;
        }
        std::vector<std::uint32_t> args;
        for (unsigned i = 0; i < arities[slot]; ++i) args.push_back(slot * 7919u + i * 65537u);
        CallSlot(driver, slot, args, slot == kSlot54);
    }
    HostSetupRecord setup{};
    setup.setupValue = 0x5E7;
    driver->Setup(&setup);
    SettingsBlock settings{{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
    driver->SetSettingsBlock(&settings);
    SettingsBlock readBack{};
    driver->GetSettingsBlock(&readBack);
    const CameraDesc camera{{3, 2, -1.5f}, 1.5707964f, 2, 10, 2, 0, 0, {0, 0, 1}, {0, 1, 0}, 0};
    driver->SetCamera(&camera);
    // The host hands the module's own copy back.
    driver->SetCamera(driver->GetCameraCopy());
    driver->GetViewProjection();
    float outputs[4];
    driver->Slot28(&outputs[0], &outputs[1], &outputs[2], &outputs[3]);
    driver->Slot28(&outputs[0], &outputs[0], nullptr, &outputs[0]);
    char name[64];
    driver->CopyDeviceName(name, sizeof name);
}

void CallEveryObjectSlot(DriverInterface* driver) {
    ZGX_obj* object = driver->CreateObject();
    const TestMesh mesh = FourTriangleMesh();
    driver->BuildVertexBlock(mesh.Source(), object, 0);
    driver->BuildVertexBlock(mesh.Source(), nullptr, 0);
    VertexBlock* held = driver->AddRefVertexBlock(object->vertexBlock, 1, 2);
    ObjectInterface& table = TableOf(object);
    table.ObjSlot0();
    table.ObjSlot1(1, 2);
    table.ObjSlot2(3, 0x12345678);
    std::uint32_t words[2] = {7, 7};
    table.ObjSlot3(&words[0], &words[1]);
    table.ObjSlot4(4, 5, 6);
    table.ObjSlot5(0xFFFFFFFF);
    table.ObjSlot6(6);
    table.ObjSlot7(7, 8);
    std::uint8_t record[28];
    table.ObjSlot8(record);
    table.ObjSlot9(9);
    table.ObjSlot10(1, 2, 3, 4, 5, 6, 7);
    BlockRequest ask{0xFFFFFFFF, kWholeBlock, 0, nullptr};
    table.DoCommand(CMD_GET_BLOCK_DATA, &ask);
    std::vector<VertexEntry> entries(ask.triangles * 3);
    BlockRequest fetch{0, kWholeBlock, ask.triangles, entries.data()};
    table.DoCommand(CMD_GET_BLOCK_DATA, &fetch);
    BlockRequest other{0, 7, 4, entries.data()};
    table.DoCommand(CMD_GET_BLOCK_DATA, &other);
    table.DoCommand(99, nullptr);
    driver->ReleaseVertexBlock(held, object);
    int storeItem = 0;
    int designTemplate = 0;
    HangAuxEntries(*object, 2);
    HangSpoItems(*object, {&storeItem, &designTemplate});
    CollisionNode* parent = MakeNode(nullptr, 1);
    CollisionNode* node = MakeNode(parent, 1);
    HangRecord(*object, node, reinterpret_cast<CollisionDesignTemplate*>(&designTemplate));
    table.DoCommand(CMD_RELEASE, nullptr);
}

// A chain of nodes, each the only member of its parent, with a second record sharing the top
// node, so that the release climbs the whole chain and stops at the shared one.
void ReleaseAHierarchy(DriverInterface* driver, std::uint32_t nodes) {
    ZGX_obj* object = driver->CreateObject();
    ZGX_obj* sharer = driver->CreateObject();
    CollisionNode* top = MakeNode(nullptr, 2, 2);
    CollisionNode* below = top;
    for (std::uint32_t i = 1; i < nodes; ++i) below = MakeNode(below, 1, 1);
    HangRecord(*object, below);
    HangRecord(*sharer, top);
    TableOf(object).DoCommand(CMD_RELEASE, nullptr);
    TableOf(sharer).DoCommand(CMD_RELEASE, nullptr);
}

// The host keeps its settings in the middle of what becomes a mesh's index array (bytes 300 and
// 800 of 1,200), before it fills the array and after the build has read it.
void PointFarInsideABlock(DriverInterface* driver) {
    constexpr std::uint32_t kTriangles = 100;
    constexpr std::uint32_t kBeforeReadAt = 300 / 4;
    constexpr std::uint32_t kAfterReadAt = 800 / 4;
    std::vector<std::uint32_t> indices(kTriangles * 3);
    for (std::uint32_t i = 0; i < indices.size(); ++i) indices[i] = i % 4;
    const TestMesh mesh({{16, 4, indices}});
    auto* array = const_cast<std::uint32_t*>(mesh.Source()->groups[0].indices);
    driver->GetSettingsBlock(reinterpret_cast<SettingsBlock*>(array + kBeforeReadAt));
    std::copy(indices.begin(), indices.end(), array);
    ZGX_obj* object = driver->CreateObject();
    driver->BuildVertexBlock(mesh.Source(), object, 0);
    driver->GetSettingsBlock(reinterpret_cast<SettingsBlock*>(array + kAfterReadAt));
    TableOf(object).DoCommand(CMD_RELEASE, nullptr);
}

std::vector<unsigned> DriverArities() {
#define TOLM_TEST_ARITY(slot, name, result, parameters, answer) TOLM_SLOT_ARITY parameters,
    return {TOLM_DRIVER_SLOTS(TOLM_TEST_ARITY)};
#undef TOLM_TEST_ARITY
}

}  // namespace
}  // namespace tolm::test

int main(int argc, char** argv) {
    using namespace tolm;
    using namespace tolm::test;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: recorded_session MODULE every-slot|hierarchy|far-inside|crash\n");
        return 2;
    }
    const std::string session = argv[2];
    tools::ModuleLoader module(argv[1]);
    if (!module.Ready()) {
        std::fprintf(stderr, "recorded_session: %s\n", module.Error().c_str());
        return 2;
    }
    DriverInterface* driver = module.createDriver();
    if (session == "every-slot") {
        CallEveryDriverSlot(driver, DriverArities());
        CallEveryObjectSlot(driver);
    } else if (session == "hierarchy") {
        ReleaseAHierarchy(driver, argc > 3 ? static_cast<std::uint32_t>(std::stoul(argv[3])) : 100'000);
    } else if (session == "far-inside") {
        PointFarInsideABlock(driver);
    } else if (session == "crash") {
        driver->Slot15();
        driver->SetCamera(driver->GetCameraCopy());
        // Killed as a crashing host is: no unload, nothing flushed that was not written already.
        std::raise(SIGKILL);
    } else {
        std::fprintf(stderr, "recorded_session: no session '%s'\n", session.c_str());
        return 2;
    }
    module.deleteDriver(&driver);
    return 0;
}
