// Host sessions for recording and replay, run against the module named on the command line
// (the tracing build, with TOLM_RECORD set by the test):
//   every-slot  every driver and object slot, with varied arguments; the module's own camera
//               copy handed back to SetCamera; a block read back; a release with collision data
//   hierarchy   a release of a hierarchy of 100,000 nodes whose members are shared
//   far-inside  the middle of a host block longer than 128 bytes given to the module before
//               any call reads the block, and again after; a record read inside it
//   crash [FRAMES]  a few calls, then the host dies without unloading the module; with FRAMES,
//               that many frames of a camera and constant slots, the large builds half way, and
//               the number of calls made printed before it dies
//   large-build a small call, then builds whose index arrays and block data are large, beside
//               small and empty groups; prints the debugger lines that speak of the recording
//   failed-allocation  a block build and an object creation whose allocations are refused, then
//               the same build again, and the release
//   host-words NAME  one row of the table of objects whose words the host sets itself, in an
//               order zgxhost's own session never uses; without NAME, the rows' names
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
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

#if defined(_WIN32)
#include "tools/zgxhost/system/import_table.h"
#else
#include "platform/linux/standin_control.h"
#endif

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

// Groups large enough that the recording takes their bytes from where they lie, between ones
// small enough that it copies them.
TestMesh LargeAndSmallGroups() {
    auto group = [](std::uint32_t stride, std::uint32_t triangles) {
        GroupLayout layout{stride, triangles + 2, {}};
        for (std::uint32_t t = 0; t < triangles; ++t) layout.indices.insert(layout.indices.end(), {t, t + 2, t + 1});
        return layout;
    };
    return TestMesh({group(12, 3), group(20, 40'000), group(16, 0), group(12, 700), group(24, 25'000)});
}

void BuildLargeBlocks(DriverInterface* driver) {
    driver->Slot15();
    const TestMesh mesh = LargeAndSmallGroups();
    ZGX_obj* object = driver->CreateObject();
    driver->BuildVertexBlock(mesh.Source(), object, 0);
    BlockRequest ask{0xFFFFFFFF, kWholeBlock, 0, nullptr};
    TableOf(object).DoCommand(CMD_GET_BLOCK_DATA, &ask);
    std::vector<VertexEntry> entries(ask.triangles * 3);
    BlockRequest fetch{0, kWholeBlock, ask.triangles, entries.data()};
    TableOf(object).DoCommand(CMD_GET_BLOCK_DATA, &fetch);
    driver->ReleaseVertexBlock(object->vertexBlock, object);
    object->vertexBlock = nullptr;
    driver->BuildVertexBlock(mesh.Source(), object, 0);
    TableOf(object).DoCommand(CMD_RELEASE, nullptr);
}

// A host's frames: each a camera and a few constant slots; the large builds, which the
// recording writes at their place, half way. The calls made, the driver's creation among them.
std::uint32_t MakeFrames(DriverInterface* driver, std::uint32_t frames) {
    CameraDesc camera{{1, 2, 3}, 1.2f, 0.5f, 100, 1.6f, 0, 0, {1, -0.5f, 2}, {0, 1, 0}, 0};
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        if (frame == frames / 2) BuildLargeBlocks(driver);
        camera.position.x = static_cast<float>(frame);
        driver->SetCamera(&camera);
        driver->Slot2();
        driver->Slot15();
    }
    constexpr std::uint32_t kCallsOfTheBuilds = 8;
    return 1 + 3 * frames + (frames == 0 ? 0 : kCallsOfTheBuilds);
}

#if defined(_WIN32)
// The module's allocations refused as the Linux stand-in refuses them, through its imports:
// the one with the given number, both kinds counted together from then on.
using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using MallocFn = void*(__cdecl*)(std::size_t);
HeapAllocFn heapAlloc;
MallocFn runTimeMalloc;
long allocationsBeforeTheRefused = -1;

bool Refused() { return allocationsBeforeTheRefused >= 0 && allocationsBeforeTheRefused-- == 0; }
LPVOID WINAPI RefusingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    return Refused() ? nullptr : heapAlloc(heap, flags, bytes);
}
void* __cdecl RefusingMalloc(std::size_t bytes) { return Refused() ? nullptr : runTimeMalloc(bytes); }

void WatchAllocations(const tools::ModuleLoader& module) {
    void* image = zgxhost::ImageHolding(reinterpret_cast<const void*>(module.createDriver));
    constexpr std::string_view kRunTime[] = {"msvcrt.dll"};
    zgxhost::RedirectImport(image, zgxhost::kSystemLibraries, "HeapAlloc", heapAlloc, &RefusingHeapAlloc);
    zgxhost::RedirectImport(image, kRunTime, "malloc", runTimeMalloc, &RefusingMalloc);
}
void FailAllocation(long index) { allocationsBeforeTheRefused = index; }
#else
void WatchAllocations(const tools::ModuleLoader&) {}
void FailAllocation(long index) { StandInFailAllocation(index); }
#endif

// The block's record is allocated before its entries; the build that cannot have the entries
// gives the record back and hangs nothing on the object.
void BuildAndCreateWithoutMemory(DriverInterface* driver) {
    ZGX_obj* object = driver->CreateObject();
    const TestMesh mesh = FourTriangleMesh();
    FailAllocation(1);
    driver->BuildVertexBlock(mesh.Source(), object, 0);
    FailAllocation(0);
    driver->CreateObject();
    FailAllocation(-1);
    driver->BuildVertexBlock(mesh.Source(), object, 0);
    TableOf(object).DoCommand(CMD_RELEASE, nullptr);
}

// The host keeps its settings in the middle of what becomes a mesh's index array (bytes 300 and
// 800 of 1,200), before it fills the array and after the build has read it; then a camera
// record at byte 1,000 of it.
void PointFarInsideABlock(DriverInterface* driver) {
    constexpr std::uint32_t kTriangles = 100;
    constexpr std::uint32_t kBeforeReadAt = 300 / 4;
    constexpr std::uint32_t kAfterReadAt = 800 / 4;
    constexpr std::uint32_t kCameraAt = 1000 / 4;
    std::vector<std::uint32_t> indices(kTriangles * 3);
    for (std::uint32_t i = 0; i < indices.size(); ++i) indices[i] = i % 4;
    const TestMesh mesh({{16, 4, indices}});
    auto* array = const_cast<std::uint32_t*>(mesh.Source()->groups[0].indices);
    driver->GetSettingsBlock(reinterpret_cast<SettingsBlock*>(array + kBeforeReadAt));
    std::copy(indices.begin(), indices.end(), array);
    ZGX_obj* object = driver->CreateObject();
    driver->BuildVertexBlock(mesh.Source(), object, 0);
    driver->GetSettingsBlock(reinterpret_cast<SettingsBlock*>(array + kAfterReadAt));
    // A camera record that the host keeps in the same array, 1,000 bytes in, read after it.
    const CameraDesc camera{{3, 2, -1.5f}, 1.5707964f, 2, 10, 2, 0, 0, {0, 0, 1}, {0, 1, 0}, 0};
    std::memcpy(array + kCameraAt, &camera, sizeof camera);
    driver->SetCamera(reinterpret_cast<const CameraDesc*>(array + kCameraAt));
    TableOf(object).DoCommand(CMD_RELEASE, nullptr);
}

// A block of the host's own, as the contract lets the host hang one on an object: on the process
// heap, since the module frees it there with its last reference.
VertexBlock* HostMadeBlock(std::uint32_t triangles, std::uint32_t refs) {
    auto* block = HostAllocate<VertexBlock>();
    block->count = triangles * kEntriesPerTriangle;
    block->data = HostAllocate<VertexEntry>(std::max<std::size_t>(triangles * kTriangleBytes, 1));
    for (std::uint32_t i = 0; i < block->count; ++i) block->data[i] = {{i, 2 * i + 1, 0xB10C0000u + i}};
    block->refs = refs;
    return block;
}

// The words the contract leaves to the host, set as a host that uses none of them does.
void ClearHostWords(ZGX_obj& object) {
    object.auxEntries = nullptr;
    object.spoItems = nullptr;
    object.collisionRecord = nullptr;
}

void AskForBlockData(ZGX_obj* object) {
    BlockRequest ask{0xFFFFFFFF, kWholeBlock, 0, nullptr};
    TableOf(object).DoCommand(CMD_GET_BLOCK_DATA, &ask);
    std::vector<VertexEntry> entries(std::size_t{ask.triangles} * kEntriesPerTriangle + 1);
    BlockRequest fetch{0, kWholeBlock, ask.triangles + 1, entries.data()};
    TableOf(object).DoCommand(CMD_GET_BLOCK_DATA, &fetch);
}

// Collision data hung by the host: two aux entries, two SPO items and a record in a two-node chain.
void HangCollisionData(ZGX_obj& object, void* storeItem, void* designTemplate) {
    HangAuxEntries(object, 2);
    HangSpoItems(object, {storeItem, designTemplate});
    CollisionNode* parent = MakeNode(nullptr, 1);
    HangRecord(object, MakeNode(parent, 1), static_cast<CollisionDesignTemplate*>(designTemplate));
}

void Release(ZGX_obj* object) { TableOf(object).DoCommand(CMD_RELEASE, nullptr); }

// Sessions whose hosts set the object's words themselves: which words, and when.
struct HostWordsRow {
    const char* name;
    void (*session)(DriverInterface* driver);
};

int storeItem;
int designTemplate;

const HostWordsRow kHostWordsRows[] = {
    // The host's own block on an object that was never built, asked for its data, then given
    // back through the object's release with its last reference.
    {"own-block",
     [](DriverInterface* driver) {
         ZGX_obj* object = driver->CreateObject();
         object->vertexBlock = HostMadeBlock(4, 1);
         object->secondVertexBlock = nullptr;
         ClearHostWords(*object);
         AskForBlockData(object);
         Release(object);
     }},
    // The host's block given a reference through slot 80 and hung in both block words, its count
    // read by the release twice; the host gives back one reference of its own first.
    {"own-block-in-both-words",
     [](DriverInterface* driver) {
         ZGX_obj* object = driver->CreateObject();
         VertexBlock* block = HostMadeBlock(2, 2);
         object->vertexBlock = driver->AddRefVertexBlock(block, 0, 0);
         object->secondVertexBlock = block;
         driver->ReleaseVertexBlock(block, nullptr);
         ClearHostWords(*object);
         AskForBlockData(object);
         Release(object);
     }},
    // Every word set before the build, which replaces the block words and leaves the rest.
    {"words-before-build",
     [](DriverInterface* driver) {
         ZGX_obj* object = driver->CreateObject();
         object->vertexBlock = nullptr;
         VertexBlock* const replaced = HostMadeBlock(1, 1);
         object->secondVertexBlock = replaced;
         HangCollisionData(*object, &storeItem, &designTemplate);
         const TestMesh mesh = FourTriangleMesh();
         driver->BuildVertexBlock(mesh.Source(), object, 0);
         // The build dropped the host's block without a release: the host frees it itself.
         HostFree(replaced->data);
         HostFree(replaced);
         AskForBlockData(object);
         Release(object);
     }},
    // The build first; then the host's own second block and its collision data.
    {"words-after-build",
     [](DriverInterface* driver) {
         ZGX_obj* object = driver->CreateObject();
         const TestMesh mesh = FourTriangleMesh();
         driver->BuildVertexBlock(mesh.Source(), object, 0);
         object->secondVertexBlock = HostMadeBlock(3, 1);
         HangCollisionData(*object, &storeItem, &designTemplate);
         AskForBlockData(object);
         Release(object);
     }},
    // One object's built block, given a reference, hung on another object that was never built;
    // the second object is asked for the data and released first.
    {"block-of-another-object",
     [](DriverInterface* driver) {
         ZGX_obj* builder = driver->CreateObject();
         ZGX_obj* borrower = driver->CreateObject();
         const TestMesh mesh = FourTriangleMesh();
         driver->BuildVertexBlock(mesh.Source(), builder, 0);
         ClearHostWords(*builder);
         borrower->vertexBlock = driver->AddRefVertexBlock(builder->vertexBlock, 0, 0);
         borrower->secondVertexBlock = nullptr;
         ClearHostWords(*borrower);
         AskForBlockData(borrower);
         Release(borrower);
         AskForBlockData(builder);
         Release(builder);
     }},
    // A built block given back by the host and replaced by one of its own, then the build's
    // block word swapped into the second word and back: the module's value, set again by the host.
    {"block-replaced-after-build",
     [](DriverInterface* driver) {
         ZGX_obj* object = driver->CreateObject();
         const TestMesh mesh = FourTriangleMesh();
         driver->BuildVertexBlock(mesh.Source(), object, 0);
         VertexBlock* built = object->vertexBlock;
         object->vertexBlock = HostMadeBlock(5, 1);
         object->secondVertexBlock = built;
         AskForBlockData(object);
         std::swap(object->vertexBlock, object->secondVertexBlock);
         AskForBlockData(object);
         ClearHostWords(*object);
         Release(object);
     }},
    // List heads and record set on an object that holds no block, read by its release.
    {"lists-without-block",
     [](DriverInterface* driver) {
         ZGX_obj* object = driver->CreateObject();
         object->vertexBlock = nullptr;
         object->secondVertexBlock = nullptr;
         HangCollisionData(*object, &storeItem, &designTemplate);
         Release(object);
     }},
};

int RunHostWordsRow(DriverInterface* driver, const char* name) {
    for (const HostWordsRow& row : kHostWordsRows) {
        if (name == nullptr) {
            std::printf("%s\n", row.name);
        } else if (std::strcmp(row.name, name) == 0) {
            row.session(driver);
            return 0;
        }
    }
    if (name == nullptr) return 0;
    std::fprintf(stderr, "recorded_session: no host-words row '%s'\n", name);
    return 2;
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
        std::fprintf(
            stderr,
            "usage: recorded_session MODULE every-slot|hierarchy|far-inside|crash|large-build|failed-allocation|host-words "
            "[NAME|FRAMES]\n");
        return 2;
    }
    const std::string session = argv[2];
    tools::ModuleLoader module(argv[1]);
    if (!module.Ready()) {
        std::fprintf(stderr, "recorded_session: %s\n", module.Error().c_str());
        return 2;
    }
    WatchAllocations(module);
    DriverInterface* driver = module.createDriver();
    if (session == "every-slot") {
        CallEveryDriverSlot(driver, DriverArities());
        CallEveryObjectSlot(driver);
    } else if (session == "hierarchy") {
        ReleaseAHierarchy(driver, argc > 3 ? static_cast<std::uint32_t>(std::stoul(argv[3])) : 100'000);
    } else if (session == "failed-allocation") {
        BuildAndCreateWithoutMemory(driver);
    } else if (session == "far-inside") {
        PointFarInsideABlock(driver);
    } else if (session == "crash") {
        if (argc > 3) {
            std::printf("%u calls\n", MakeFrames(driver, static_cast<std::uint32_t>(std::stoul(argv[3]))));
            std::fflush(stdout);
        } else {
            driver->Slot15();
            driver->SetCamera(driver->GetCameraCopy());
        }
        // Killed as a crashing host is: no unload, nothing flushed that was not written already.
#if defined(_WIN32)
        TerminateProcess(GetCurrentProcess(), 9);
#else
        std::raise(SIGKILL);
#endif
    } else if (session == "large-build") {
        BuildLargeBlocks(driver);
    } else if (session == "host-words") {
        if (const int status = RunHostWordsRow(driver, argc > 3 ? argv[3] : nullptr); status != 0) return status;
    } else {
        std::fprintf(stderr, "recorded_session: no session '%s'\n", session.c_str());
        return 2;
    }
    module.deleteDriver(&driver);
#if !defined(_WIN32)
    if (session == "large-build") {
        std::istringstream lines(StandInDebugOutput());
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("Tolm.dll: recording")) std::printf("%s\n", line.c_str());
        }
    }
#endif
    return 0;
}
