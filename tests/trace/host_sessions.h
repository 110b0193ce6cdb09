#pragma once
// The host sessions whose trace the tests compare with the expected text, run in the test
// process natively and in a probe program under a debugger on Windows. Each gives the names
// of the addresses that its lines show, so that a test can put the names in their place.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "collision/scene_object.h"
#include "host/camera_desc.h"
#include "host/collision_records.h"
#include "host/driver_interface.h"
#include "host/mesh_records.h"
#include "host/object_interface.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/test_mesh.h"
#include "tools/module_loader/module_loader.h"

namespace tolm::test {

struct NamedAddress {
    std::string name;
    const void* address;
};
using AddressNames = std::vector<NamedAddress>;

// As the host talks to a scene object: through its table, the object's first word.
inline ObjectInterface& TableOf(ZGX_obj* object) { return *reinterpret_cast<ObjectInterface*>(object); }

// Create, a few constant slots, SetCamera, a vertex block read back in two calls, a release
// with collision data hung on the object, delete. The caller unloads the module.
inline AddressNames RunShortSession(const tools::ModuleLoader& module) {
    AddressNames names;
    DriverInterface* driver = module.createDriver();
    names.push_back({"driver", driver});
    names.push_back({"driver name", driver->GetDriverName()});
    driver->Slot15();
    driver->Slot61();
    driver->Slot38(0xDEADBEEF);
    driver->Slot54(1, 2, 70000);
    driver->Slot17(7);

    const CameraDesc camera{{3, 2, -1.5f}, 1.5707964f, 2, 10, 2, 0, 0, {0, 0, 1}, {0, 1, 0}, 0};
    names.push_back({"camera", &camera});
    driver->SetCamera(&camera);

    ZGX_obj* object = driver->CreateObject();
    names.push_back({"object", object});
    const TestMesh mesh = FourTriangleMesh();
    names.push_back({"mesh", mesh.Source()});
    driver->BuildVertexBlock(mesh.Source(), object, 0);
    names.push_back({"block", object->vertexBlock});

    // Asked with no room first, then with room for the four triangles.
    BlockRequest ask{0xFFFFFFFF, kWholeBlock, 0, nullptr};
    names.push_back({"ask", &ask});
    TableOf(object).DoCommand(CMD_GET_BLOCK_DATA, &ask);
    std::array<VertexEntry, 12> entries{};
    BlockRequest fetch{0, kWholeBlock, ask.triangles, entries.data()};
    names.push_back({"fetch", &fetch});
    TableOf(object).DoCommand(CMD_GET_BLOCK_DATA, &fetch);

    int storeItem = 0;
    int designTemplate = 0;
    HangAuxEntries(*object, 1);
    HangSpoItems(*object, {&storeItem});
    HangRecord(*object, MakeNode(nullptr, 1), reinterpret_cast<CollisionDesignTemplate*>(&designTemplate));
    TableOf(object).DoCommand(CMD_RELEASE, nullptr);

    names.push_back({"driver variable", &driver});
    module.deleteDriver(&driver);
    return names;
}

// What a leaking session leaves behind, for the test to give back once the module is gone.
struct LeftBehind {
    DriverInterface* driver;
    ZGX_obj* object;
    VertexBlock* block;
};

// A scene object with a vertex block of two references, neither released, and the driver
// never deleted.
inline AddressNames RunLeakingSession(const tools::ModuleLoader& module, LeftBehind& left) {
    AddressNames names;
    left.driver = module.createDriver();
    names.push_back({"driver", left.driver});
    left.object = left.driver->CreateObject();
    names.push_back({"object", left.object});
    const TestMesh mesh = FourTriangleMesh();
    names.push_back({"mesh", mesh.Source()});
    left.driver->BuildVertexBlock(mesh.Source(), left.object, 0);
    left.block = left.object->vertexBlock;
    names.push_back({"block", left.block});
    left.driver->AddRefVertexBlock(left.block, 0, 0);
    return names;
}

}  // namespace tolm::test
