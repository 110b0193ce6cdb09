/*
 * Drives a driver module the way a host would and records its answers as JSON. RunSession loads
 * the mesh and camera, then the module, and goes through driver, view, scene object, block data
 * and release in that order, since the later steps need what the earlier ones made. The functions
 * for block data and release also add named results to the shared Checks. A failed check is
 * recorded, not thrown; a missing driver or object skips the steps that need it.
 */
#include "tools/zgxhost/session.h"


#include "camera/view_projection.h"
#include "driver/driver_interface.h"
#include "host/collision_records.h"
#include "host/object_interface.h"
#include "tests/host_library/recorded_calls.h"
#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/block_readback.h"
#include "tools/zgxhost/camera_view.h"
#include "tools/zgxhost/collision_fixture.h"
#include "tools/zgxhost/host_heap.h"
#include "tools/zgxhost/input_error.h"
#include "tools/zgxhost/mesh_records.h"
#include "tools/zgxhost/text_decoding.h"

namespace tolm::zgxhost {
namespace {

using json = Report;

// Gathers results in the order they are made. Check returns the condition it was given, so
// RunSession can record a result and branch on it in one expression.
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
    // Zeroed so that the report shows an empty name if the driver writes nothing; the viewport
    // likewise starts at 0.
    char deviceName[64] = {};
    driver.CopyDeviceName(deviceName, sizeof deviceName);
    float viewport[4] = {};
    driver.Slot28(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
    // ValidUtf8 matters because dump() throws on a string that is not UTF-8, and these bytes come
    // from the module.
    return {{"name", ValidUtf8(driver.GetDriverName())},
            {"device", ValidUtf8(deviceName)},
            {"resolution", {driver.Slot15(), driver.Slot16()}},
            {"viewport", {viewport[0], viewport[1], viewport[2], viewport[3]}}};
}

json ViewReport(DriverInterface& driver, const CameraDesc& camera, const Mesh& mesh) {
    // The camera is set before the matrix is read. The sixteen floats are then copied into the
    // JSON, so the report keeps no pointer into the driver.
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

json BlockReport(ObjectInterface& table, const Mesh& mesh, Checks& checks) {
    // Counted from the file's corners, not from the triangles made of them.
    const std::uint64_t triangles = mesh.Counts().Triangles();
    // Ask with no room first: the object answers with the count it needs.
    BlockRequest ask{0xFFFFFFFF, kWholeBlock, 0, nullptr};
    table.DoCommand(CMD_GET_BLOCK_DATA, &ask);
    checks.Check("block data: asking with capacity 0 gives the triangle count of the file's faces",
                 ask.triangles == triangles,
                 std::to_string(ask.triangles) + " reported, the file's faces give " + std::to_string(triangles));

    // Sized by the module's own answer, not the file's count, so the buffer agrees with the
    // capacity in the request even when the two counts differ.
    std::vector<VertexEntry> entries(std::size_t{ask.triangles} * 3);
    BlockRequest fetch{0, kWholeBlock, ask.triangles, entries.data()};
    const std::uint32_t copied = table.DoCommand(CMD_GET_BLOCK_DATA, &fetch);
    // Each triangle is 3 entries of 12 bytes, so 12 triangles must report 432 bytes. The flag, the
    // count and the byte total must all agree.
    const bool fetched = fetch.filled == 1 && fetch.triangles == ask.triangles && copied == ask.triangles * 36;
    checks.Check("block data: a buffer of that capacity is filled", fetched,
                 "filled " + std::to_string(fetch.filled) + ", " + std::to_string(copied) + " bytes copied");
    // AreaCovered steps through the entries by the mesh's faces without testing their number, so
    // it may run only when the counts match. Otherwise the area is null, and the vertex check
    // fails with no mismatch described.
    const bool complete = fetched && ask.triangles == triangles;
    const std::string mismatch = complete ? FirstMismatch(mesh, entries) : std::string();
    checks.Check("block data: every vertex is the file's, in order", complete && mismatch.empty(), mismatch);
    return {{"triangles", fetch.triangles},
            {"bytesCopied", copied},
            {"area", complete ? json(AreaCovered(mesh, entries)) : json()}};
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
    // Cleared after the collision data is hung and just before the release, so that the record
    // holds the release's calls alone. Neither object nor table is used after the command.
    MirvClearRecord();
    table.DoCommand(CMD_RELEASE, nullptr);

    json calls = json::array();
    bool asExpected = MirvRecordedCallCount() == hung.expectedCalls.size();
    for (std::uint32_t i = 0; i < MirvRecordedCallCount(); ++i) {
        RecordedHostCall call{};
        MirvRecordedCall(i, &call);
        calls.push_back({{"function", FunctionName(call.function)}, {"first", Address(call.first)},
                         {"second", Address(call.second)}});
        // Calls beyond the expected ones are still listed but have nothing to be compared with;
        // the count test above has already failed the check. The pointers are compared and
        // printed, never followed.
        if (i < hung.expectedCalls.size()) {
            const RecordedHostCall& expected = hung.expectedCalls[i];
            asExpected = asExpected && call.function == expected.function && call.first == expected.first &&
                         call.second == expected.second;
        }
    }
    checks.Check("release: the host library is called for each SPO item, then for the design template",
                 asExpected);
    // heapBefore was taken before the object was created. A positive balance means blocks left
    // over, a negative one more blocks freed than made since; either fails the check.
    const long balance = LiveProcessHeapBlocks() - heapBefore;
    checks.Check("release: every host block and the vertex block are freed", balance == 0,
                 std::to_string(balance) + " blocks left on the process heap");
    return {{"hostCalls", calls}, {"hostBlocks", hung.hostBlocks}, {"heapBalance", balance}};
}

// The mesh as the file gives it: counts from its faces' corners, the area of its faces.
json MeshReport(const Mesh& mesh) {
    json groups = json::array();
    for (const MeshGroupData& group : mesh.groups) {
        const FaceCounts counts = CountFaces(group.faces);
        groups.push_back({{"name", group.name}, {"faces", counts.faces}, {"triangles", counts.Triangles()}});
    }
    const FaceCounts counts = mesh.Counts();
    return {{"name", mesh.name},         {"groups", groups},
            {"faces", counts.faces},     {"corners", counts.corners},
            {"triangles", counts.Triangles()}, {"area", FaceArea(mesh)},
            {"stride", HostMeshRecords::kStride}, {"warnings", mesh.warnings}};
}

}  // namespace

Report RunSession(const SessionOptions& options) {
    // Mesh and camera come first, so input that cannot be used throws before the module is loaded.
    const Mesh mesh = options.meshPath ? LoadObjMesh(*options.meshPath) : BuiltInCube();
    const CameraDesc camera = options.camera ? CameraFromValues(*options.camera) : FramingCamera(BoundsOf(mesh));

    tools::ModuleLoader module(options.modulePath);
    if (!module.Ready()) throw InputError(module.Error());

    Checks checks;
    json report = {{"module", ValidUtf8(options.modulePath)}, {"mesh", MeshReport(mesh)}};
    DriverInterface* driver = module.createDriver();
    if (checks.Check("ZGX_CreateDriver gives a driver", driver != nullptr)) {
        report["driver"] = DriverReport(*driver);
        report["view"] = ViewReport(*driver, camera, mesh);

        const long heapBefore = LiveProcessHeapBlocks();
        ZGX_obj* object = driver->CreateObject();
        if (checks.Check("CreateObject gives a scene object", object != nullptr)) {
            // Lives until the end of this block, past the release in TeardownReport, so the source
            // given to BuildVertexBlock outlasts the object.
            HostMeshRecords records(mesh);
            driver->BuildVertexBlock(records.Source(), object, 0);
            // As the host does, talk to the object only through its table, the object's first
            // word; the module's own class stays out of sight, so no call can bypass the table.
            ObjectInterface& table = *reinterpret_cast<ObjectInterface*>(object);
            report["block"] = BlockReport(table, mesh, checks);
            report["teardown"] = TeardownReport(object, table, heapBefore, checks);
        }
        module.deleteDriver(&driver);
        checks.Check("ZGX_DeleteDriver nulls the driver variable", driver == nullptr);
    }
    // The report holds its own copies of strings and numbers, so it stays valid once the module is
    // gone.
    module.Unload();
    report["checks"] = checks.List();
    return report;
}

bool AllChecksHeld(const Report& report) {
    // An empty list gives true, but RunSession records at least the driver check. A report without
    // its checks, or a check without held, makes at() throw.
    for (const auto& check : report.at("checks")) {
        if (!check.at("held").get<bool>()) return false;
    }
    return true;
}

}  // namespace tolm::zgxhost
