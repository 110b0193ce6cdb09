#include "tools/zgxhost/session.h"

#include <cstring>

#include "camera/view_projection.h"
#include "host/driver_interface.h"
#include "host/collision_records.h"
#include "host/object_interface.h"
#include "tools/host_library/recorded_calls.h"
#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/camera_view.h"
#include "tools/zgxhost/collision_fixture.h"
#include "tools/zgxhost/host_heap.h"
#include "tools/zgxhost/input_error.h"
#include "tools/zgxhost/mesh_records.h"
#include "tools/zgxhost/svg_picture.h"

namespace tolm::zgxhost {
namespace {

using json = Report;

class Checks {
public:
    bool Check(const std::string& name, bool held, const std::string& detail = {}) {
        list_.push_back({{"name", name}, {"held", held}, {"detail", detail}});
        return held;
    }
    json List() const { return list_; }

private:
    json list_ = json::array();
};

json Vector(const Float3& v) { return {v.x, v.y, v.z}; }

json CameraReport(const CameraDesc& camera) {
    return {{"position", Vector(camera.position)}, {"fieldOfView", camera.fieldOfView},
            {"nearPlane", camera.nearPlane},       {"farPlane", camera.farPlane},
            {"aspect", camera.aspect},             {"direction", Vector(camera.direction)},
            {"up", Vector(camera.up)}};
}

json DriverReport(DriverInterface& driver) {
    char deviceName[64] = {};
    driver.CopyDeviceName(deviceName, sizeof deviceName);
    float viewport[4] = {};
    driver.Slot28(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
    return {{"name", driver.GetDriverName()},
            {"device", deviceName},
            {"resolution", {driver.Slot15(), driver.Slot16()}},
            {"viewport", {viewport[0], viewport[1], viewport[2], viewport[3]}}};
}

json ViewReport(DriverInterface& driver, const CameraDesc& camera, const Mesh& mesh) {
    driver.SetCamera(&camera);
    const float* matrix = reinterpret_cast<const float*>(driver.GetViewProjection());
    json rows = json::array();
    for (int row = 0; row < 4; ++row) {
        rows.push_back({matrix[4 * row], matrix[4 * row + 1], matrix[4 * row + 2], matrix[4 * row + 3]});
    }
    json corners = json::array();
    for (const Position& corner : CornersOf(BoundsOf(mesh))) {
        const ProjectedPoint projected = Project(matrix, corner);
        corners.push_back({{"point", projected.point}, {"ndc", projected.ndc}, {"inView", projected.inView}});
    }
    return {{"camera", CameraReport(camera)}, {"viewProjection", rows}, {"corners", corners}};
}

// The first triangle vertex that differs from the mesh, or an empty text when all agree.
std::string FirstMismatch(const Mesh& mesh, const std::vector<VertexEntry>& entries) {
    std::size_t entry = 0;
    for (const MeshGroupData& group : mesh.groups) {
        for (std::uint32_t index : group.indices) {
            if (std::memcmp(&entries[entry], mesh.positions[index].data(), sizeof(VertexEntry)) != 0) {
                return "triangle " + std::to_string(entry / 3) + ", vertex " + std::to_string(entry % 3) +
                       " of group '" + group.name + "' differs from the mesh";
            }
            ++entry;
        }
    }
    return {};
}

// `entries` receives the vertex entries as the module handed them back.
json BlockReport(ObjectInterface& table, const Mesh& mesh, Checks& checks, std::vector<VertexEntry>& entries) {
    const std::uint32_t triangles = mesh.TriangleCount();
    // Ask with no room first: the object answers with the count it needs.
    BlockRequest ask{0xFFFFFFFF, kWholeBlock, 0, nullptr};
    table.DoCommand(CMD_GET_BLOCK_DATA, &ask);
    checks.Check("block data: asking with capacity 0 gives the triangle count", ask.triangles == triangles,
                 std::to_string(ask.triangles) + " reported, " + std::to_string(triangles) + " in the mesh");

    entries.assign(std::size_t{ask.triangles} * 3, VertexEntry{});
    BlockRequest fetch{0, kWholeBlock, ask.triangles, entries.data()};
    const std::uint32_t copied = table.DoCommand(CMD_GET_BLOCK_DATA, &fetch);
    const bool fetched = fetch.filled == 1 && fetch.triangles == ask.triangles && copied == ask.triangles * 36;
    checks.Check("block data: a buffer of that capacity is filled", fetched,
                 "filled " + std::to_string(fetch.filled) + ", " + std::to_string(copied) + " bytes copied");
    std::string mismatch;
    if (fetched && ask.triangles == triangles) mismatch = FirstMismatch(mesh, entries);
    checks.Check("block data: every vertex is the mesh's", fetched && ask.triangles == triangles && mismatch.empty(),
                 mismatch);
    return {{"triangles", fetch.triangles}, {"bytesCopied", copied}};
}

std::string FunctionName(HostFunction function) {
    switch (function) {
        case HostFunction::Message: return "COM_message";
        case HostFunction::Log: return "LG";
        case HostFunction::RemoveItem: return "COM_SPO_RemoveItem";
        case HostFunction::FreeDesignTemplate: return "COM_SPO_FreeCollisionDesignTemplate";
    }
    return "unknown";
}

std::string Address(const void* pointer) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

json TeardownReport(ZGX_obj* object, ObjectInterface& table, long heapBefore, Checks& checks) {
    const HungCollisionData hung = HangCollisionData(object);
    MirvClearRecord();
    table.DoCommand(CMD_RELEASE, nullptr);

    json calls = json::array();
    bool asExpected = MirvRecordedCallCount() == hung.expectedCalls.size();
    for (std::uint32_t i = 0; i < MirvRecordedCallCount(); ++i) {
        RecordedHostCall call{};
        MirvRecordedCall(i, &call);
        calls.push_back({{"function", FunctionName(call.function)}, {"first", Address(call.first)},
                         {"second", Address(call.second)}});
        if (i < hung.expectedCalls.size()) {
            const RecordedHostCall& expected = hung.expectedCalls[i];
            asExpected = asExpected && call.function == expected.function && call.first == expected.first &&
                         call.second == expected.second;
        }
    }
    checks.Check("release: the host library is called for each SPO item, then for the design template",
                 asExpected);
    const long balance = LiveProcessHeapBlocks() - heapBefore;
    checks.Check("release: every host block and the vertex block are freed", balance == 0,
                 std::to_string(balance) + " blocks left on the process heap");
    return {{"hostCalls", calls}, {"hostBlocks", hung.hostBlocks}, {"heapBalance", balance}};
}

json MeshReport(const Mesh& mesh) {
    json groups = json::array();
    for (const MeshGroupData& group : mesh.groups) {
        groups.push_back({{"name", group.name}, {"triangles", group.indices.size() / 3}});
    }
    return {{"name", mesh.name}, {"groups", groups}, {"triangles", mesh.TriangleCount()},
            {"stride", HostMeshRecords::kStride}};
}

}  // namespace

Report RunSession(const SessionOptions& options) {
    const Mesh mesh = options.meshPath ? LoadObjMesh(*options.meshPath) : BuiltInCube();
    const CameraDesc camera = options.camera ? CameraFromValues(*options.camera) : FramingCamera(BoundsOf(mesh));

    tools::ModuleLoader module(options.modulePath);
    if (!module.Ready()) throw InputError(module.Error());

    Checks checks;
    json report = {{"module", options.modulePath}, {"mesh", MeshReport(mesh)}};
    DriverInterface* driver = module.createDriver();
    if (checks.Check("ZGX_CreateDriver gives a driver", driver != nullptr)) {
        report["driver"] = DriverReport(*driver);
        report["view"] = ViewReport(*driver, camera, mesh);

        const long heapBefore = LiveProcessHeapBlocks();
        ZGX_obj* object = driver->CreateObject();
        if (checks.Check("CreateObject gives a scene object", object != nullptr)) {
            HostMeshRecords records(mesh);
            driver->BuildVertexBlock(records.Source(), object, 0);
            // As the host does, talk to the object only through its table, the object's first
            // word; the module's own class stays out of sight, so no call can bypass the table.
            ObjectInterface& table = *reinterpret_cast<ObjectInterface*>(object);
            std::vector<VertexEntry> readBack;
            report["block"] = BlockReport(table, mesh, checks, readBack);
            report["teardown"] = TeardownReport(object, table, heapBefore, checks);
            // Only after the heap balance: the C runtime keeps process-heap blocks of its own from
            // the first file that it opens.
            if (options.svgPath) {
                report["picture"] = WritePicture(*options.svgPath, readBack,
                                                 reinterpret_cast<const float*>(driver->GetViewProjection()),
                                                 camera.aspect);
            }
        }
        module.deleteDriver(&driver);
        checks.Check("ZGX_DeleteDriver nulls the driver variable", driver == nullptr);
    }
    module.Unload();
    report["checks"] = checks.List();
    return report;
}

bool AllChecksHeld(const Report& report) {
    for (const auto& check : report.at("checks")) {
        if (!check.at("held").get<bool>()) return false;
    }
    return true;
}

}  // namespace tolm::zgxhost
