#include "tools/zgxhost/session/session.h"

#include <array>

#include "host/collision_records.h"
#include "host/driver_interface.h"
#include "host/matrix4.h"
#include "host/mesh_records.h"
#include "host/object_interface.h"
#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/report/module_file.h"
#include "tools/zgxhost/report/report_number.h"
#include "tools/zgxhost/report/svg_picture.h"
#include "tools/zgxhost/session/block_readback.h"
#include "tools/zgxhost/session/camera_view.h"
#include "tools/zgxhost/session/checks.h"
#include "tools/zgxhost/session/collision_fixture.h"
#include "tools/zgxhost/session/host_heap.h"
#include "tools/zgxhost/session/host_library_record.h"
#include "tools/zgxhost/session/host_mesh_records.h"
#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {
namespace {

// What the session made in the module is given back even when the session stops early
// (zgxhost ran out of memory), as a host that stops releases its objects and deletes its
// driver: the module's memory is not left behind.
class HeldObject {
public:
    explicit HeldObject(ObjectInterface& table) : table_(table) {}
    ~HeldObject() { Release(); }
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;

    void Release() {
        if (released_) return;
        released_ = true;
        table_.DoCommand(CMD_RELEASE, nullptr);
    }

private:
    ObjectInterface& table_;
    bool released_ = false;
};

class HeldDriver {
public:
    HeldDriver(tools::ModuleLoader& module, DriverInterface* created) : driver(created), module_(module) {}
    ~HeldDriver() { Delete(); }
    HeldDriver(const HeldDriver&) = delete;
    HeldDriver& operator=(const HeldDriver&) = delete;

    // Once only, whatever the module leaves in the variable.
    void Delete() {
        if (deleted_ || driver == nullptr) return;
        deleted_ = true;
        module_.deleteDriver(&driver);
    }

    DriverInterface* driver;  // the host's driver variable, which ZGX_DeleteDriver nulls

private:
    tools::ModuleLoader& module_;
    bool deleted_ = false;
};

Report Vector(const Float3& v) { return {Number(v.x), Number(v.y), Number(v.z)}; }

template <std::size_t n>
Report Numbers(const std::array<float, n>& values) {
    Report list = Report::array();
    for (float value : values) list.push_back(Number(value));
    return list;
}

Report CameraReport(const CameraDesc& camera) {
    return {{"position", Vector(camera.position)},
            {"fieldOfView", Number(camera.fieldOfView)},
            {"nearPlane", Number(camera.nearPlane)},
            {"farPlane", Number(camera.farPlane)},
            {"aspect", Number(camera.aspect)},
            {"direction", Vector(camera.direction)},
            {"up", Vector(camera.up)}};
}

Report DriverReport(DriverInterface& driver) {
    char deviceName[64] = {};
    driver.CopyDeviceName(deviceName, sizeof deviceName);
    float viewport[4] = {};
    driver.Slot28(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
    return {{"name", ValidUtf8(driver.GetDriverName())},
            {"device", ValidUtf8(deviceName)},
            {"resolution", {driver.Slot15(), driver.Slot16()}},
            {"viewport", Numbers(std::array{viewport[0], viewport[1], viewport[2], viewport[3]})}};
}

Report ViewReport(DriverInterface& driver, const CameraDesc& camera, const Mesh& mesh) {
    driver.SetCamera(&camera);
    const float* matrix = reinterpret_cast<const float*>(driver.GetViewProjection());
    Report rows = Report::array();
    for (int row = 0; row < 4; ++row) {
        rows.push_back(
            Numbers(std::array{matrix[4 * row], matrix[4 * row + 1], matrix[4 * row + 2], matrix[4 * row + 3]}));
    }
    Report corners = Report::array();
    for (const Position& corner : CornersOf(BoundsOf(mesh))) {
        const ProjectedPoint projected = Project(matrix, corner);
        corners.push_back(
            {{"point", Numbers(projected.point)}, {"ndc", Numbers(projected.ndc)}, {"inView", projected.inView}});
    }
    return {{"camera", CameraReport(camera)}, {"viewProjection", rows}, {"corners", corners}};
}

// `entries` receives the vertex entries as the module handed them back.
Report BlockReport(ObjectInterface& table, const Mesh& mesh, Checks& checks, std::vector<VertexEntry>& entries) {
    // Counted from the file's corners, not from the triangles made of them.
    const std::uint64_t triangles = mesh.Counts().Triangles();
    // Ask with no room first: the object answers with the count it needs.
    BlockRequest ask{0xFFFFFFFF, kWholeBlock, 0, nullptr};
    table.DoCommand(CMD_GET_BLOCK_DATA, &ask);
    const bool counted =
        checks.Record(CheckId::BlockCount, ask.triangles == triangles,
                      std::to_string(ask.triangles) + " reported, the file's faces give " + std::to_string(triangles));
    // A wrong count leaves nothing to compare the block with, and a buffer sized by it could
    // be anything, its size in bytes past what 32 bits hold: the fetch is not made.
    if (!counted) return {{"triangles", ask.triangles}};

    entries.assign(std::size_t{ask.triangles} * 3, VertexEntry{});
    BlockRequest fetch{0, kWholeBlock, ask.triangles, entries.data()};
    const std::uint32_t copied = table.DoCommand(CMD_GET_BLOCK_DATA, &fetch);
    const bool fetched =
        fetch.filled == 1 && fetch.triangles == ask.triangles && copied == ask.triangles * kTriangleBytes;
    checks.Record(CheckId::BlockFilled, fetched,
                  "filled " + std::to_string(fetch.filled) + ", " + std::to_string(copied) + " bytes copied");
    if (fetched) {
        const std::string mismatch = FirstMismatch(mesh, entries);
        checks.Record(CheckId::BlockVertices, mismatch.empty(), mismatch);
    }
    return {{"triangles", fetch.triangles},
            {"bytesCopied", copied},
            {"area", fetched ? Number(AreaCovered(mesh, entries)) : Report()}};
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

Report TeardownReport(ZGX_obj* object, HeldObject& held, const HostLibraryRecord& record, long heapBefore,
                      Checks& checks) {
    const HungCollisionData hung = HangCollisionData(object);
    record.clear();
    held.Release();

    Report calls = Report::array();
    bool asExpected = record.callCount() == hung.expectedCalls.size();
    for (std::uint32_t i = 0; i < record.callCount(); ++i) {
        RecordedHostCall call{};
        record.call(i, &call);
        calls.push_back({{"function", FunctionName(call.function)},
                         {"first", Address(call.first)},
                         {"second", Address(call.second)}});
        if (i < hung.expectedCalls.size()) {
            const RecordedHostCall& expected = hung.expectedCalls[i];
            asExpected = asExpected && call.function == expected.function && call.first == expected.first &&
                         call.second == expected.second;
        }
    }
    checks.Record(CheckId::ReleaseHostCalls, asExpected);
    const long balance = LiveProcessHeapBlocks() - heapBefore;
    checks.Record(CheckId::ReleaseHeap, balance == 0, std::to_string(balance) + " blocks left on the process heap");
    return {{"hostCalls", calls}, {"hostBlocks", hung.hostBlocks}, {"heapBalance", balance}};
}

// The mesh as the file gives it: counts from its faces' corners, the area of its faces.
Report MeshReport(const Mesh& mesh) {
    Report groups = Report::array();
    for (const MeshGroupData& group : mesh.groups) {
        const FaceCounts counts = CountFaces(group.faces);
        groups.push_back({{"name", group.name}, {"faces", counts.faces}, {"triangles", counts.Triangles()}});
    }
    const FaceCounts counts = mesh.Counts();
    return {{"name", mesh.name},
            {"groups", groups},
            {"faces", counts.faces},
            {"corners", counts.corners},
            {"triangles", counts.Triangles()},
            {"area", Number(FaceArea(mesh))},
            {"stride", HostMeshRecords::kStride},
            {"warnings", mesh.warnings}};
}

}  // namespace

Report RunSession(const SessionOptions& options, StepObserver& steps) {
    steps.Enter(Step::ReadMesh);
    const Mesh mesh = options.meshPath ? LoadObjMesh(*options.meshPath) : BuiltInCube();
    const CameraDesc camera = options.camera ? CameraFromValues(*options.camera) : FramingCamera(BoundsOf(mesh));

    // Bound before the module loads, so that the module's own import finds it in place.
    const HostLibraryRecord hostLibrary = BindHostLibraryRecord();
    steps.Enter(Step::LoadModule);
    tools::ModuleLoader module(options.modulePath);
    if (!module.Ready()) throw InputError(module.Error());

    Checks checks;
    Report report = {{"schemaVersion", kReportSchemaVersion},
                     {"tool", {{"name", "zgxhost"}, {"version", TOLM_VERSION}}},
                     {"module", ModuleFileReport(options.modulePath, module.LoadedFrom())},
                     {"mesh", MeshReport(mesh)}};
    steps.Enter(Step::CreateDriver);
    HeldDriver held(module, module.createDriver());
    if (checks.Record(CheckId::DriverCreated, held.driver != nullptr)) {
        DriverInterface& driver = *held.driver;
        steps.Enter(Step::StartUpAnswers);
        report["driver"] = DriverReport(driver);
        steps.Enter(Step::SetCamera);
        report["view"] = ViewReport(driver, camera, mesh);

        const long heapBefore = LiveProcessHeapBlocks();
        steps.Enter(Step::CreateObject);
        ZGX_obj* object = driver.CreateObject();
        if (checks.Record(CheckId::ObjectCreated, object != nullptr)) {
            // As the host does, talk to the object only through its table, the object's first
            // word; the module's own class stays out of sight, so no call can bypass the table.
            HeldObject heldObject(*reinterpret_cast<ObjectInterface*>(object));
            HostMeshRecords records(mesh);
            steps.Enter(Step::BuildBlock);
            driver.BuildVertexBlock(records.Source(), object, 0);
            steps.Enter(Step::ReadBack);
            std::vector<VertexEntry> readBack;
            report["block"] = BlockReport(*reinterpret_cast<ObjectInterface*>(object), mesh, checks, readBack);
            steps.Enter(Step::Release);
            report["teardown"] = TeardownReport(object, heldObject, hostLibrary, heapBefore, checks);
            // Only after the heap balance: the C runtime keeps process-heap blocks of its own from
            // the first file that it opens.
            if (options.svgPath) {
                steps.Enter(Step::DrawPicture);
                report["picture"] =
                    WritePicture(*options.svgPath, readBack, reinterpret_cast<const float*>(driver.GetViewProjection()),
                                 camera.aspect);
            }
        }
        steps.Enter(Step::DeleteDriver);
        held.Delete();
        checks.Record(CheckId::DriverDeleted, held.driver == nullptr);
    }
    steps.Enter(Step::Unload);
    module.Unload();
    report["checks"] = checks.List();
    report["counts"] = checks.Counts();
    return report;
}

int StatusOf(const Report& report) {
    for (const auto& check : report.at("checks")) {
        if (check.at("result") != "held") return kCheckFailed;
    }
    return PictureError(report) ? kToolFailed : kChecksHeld;
}

}  // namespace tolm::zgxhost
