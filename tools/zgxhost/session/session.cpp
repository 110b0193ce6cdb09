#include "tools/zgxhost/session/session.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "host/collision_records.h"
#include "host/driver_interface.h"
#include "host/matrix4.h"
#include "host/mesh_records.h"
#include "host/object_interface.h"
#include "host/zgx_obj.h"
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
#include "tools/zgxhost/session/load_crash_watch.h"
#include "tools/zgxhost/system/file_identity.h"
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

// Up to this many triangles the block data is fetched whole into a buffer of zgxhost's; a larger
// block is read where the module keeps it, through the object's vertexBlock word, as a second
// copy of 36 bytes a triangle would double the memory that a scene-sized mesh needs.
constexpr std::uint32_t kMostFetchedTriangles = 100'000;

// `picture`, where a picture is asked for, receives the triangles to draw, copied before the
// block goes with the object.
Report BlockReport(ZGX_obj& object, const Mesh& mesh, Checks& checks, PictureTriangles* picture) {
    ObjectInterface& table = object;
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

    std::vector<VertexEntry> fetched;
    std::span<const VertexEntry> entries;
    std::uint32_t copied = 0;
    BlockRequest fetch{0, kWholeBlock, ask.triangles, nullptr};
    bool filled = false;
    const bool inPlace = ask.triangles > kMostFetchedTriangles;
    if (!inPlace) {
        fetched.assign(std::size_t{ask.triangles} * 3, VertexEntry{});
        fetch.buffer = fetched.data();
        copied = table.DoCommand(CMD_GET_BLOCK_DATA, &fetch);
        filled = fetch.filled == 1 && fetch.triangles == ask.triangles && copied == ask.triangles * kTriangleBytes;
        checks.Record(CheckId::BlockFilled, filled,
                      "expected filled 1, " + std::to_string(ask.triangles) + " triangles and " +
                          std::to_string(std::uint64_t{ask.triangles} * kTriangleBytes) + " bytes copied; got filled " +
                          std::to_string(fetch.filled) + ", " + std::to_string(fetch.triangles) + " triangles and " +
                          std::to_string(copied) + " bytes copied");
        entries = fetched;
    } else {
        // No buffer and the room of one triangle less: the object must refuse and touch nothing.
        fetch.triangles = ask.triangles - 1;
        const std::uint32_t answer = table.DoCommand(CMD_GET_BLOCK_DATA, &fetch);
        const VertexBlock* block = object.vertexBlock;
        const std::uint32_t blockEntries = block == nullptr ? 0 : block->count;
        filled = fetch.filled == 0 && fetch.triangles == ask.triangles && answer == ask.triangles - 1 &&
                 blockEntries == std::uint64_t{3} * ask.triangles && block->data != nullptr;
        checks.Record(CheckId::BlockFilled, filled,
                      "read in place: expected a buffer a triangle short to give filled 0, " +
                          std::to_string(ask.triangles) + " triangles and an answer of " +
                          std::to_string(ask.triangles - 1) + ", and the object's block to hold " +
                          std::to_string(std::uint64_t{3} * ask.triangles) + " entries; got filled " +
                          std::to_string(fetch.filled) + ", " + std::to_string(fetch.triangles) +
                          " triangles, an answer of " + std::to_string(answer) + " and " +
                          std::to_string(blockEntries) + " entries");
        if (filled) entries = {block->data, blockEntries};
    }
    if (!filled) {
        return {{"triangles", fetch.triangles}, {"bytesCopied", copied}, {"readInPlace", inPlace}, {"area", Report()}};
    }
    const std::string mismatch = FirstMismatch(mesh, entries);
    checks.Record(CheckId::BlockVertices, mismatch.empty(), mismatch);
    if (picture) *picture = SampleForPicture(entries);
    return {{"triangles", ask.triangles},
            {"bytesCopied", copied},
            {"readInPlace", inPlace},
            {"area", Number(AreaCovered(mesh, entries))}};
}

// A module whose block could not be made leaves the object without one, as tolm.dll does when
// the process heap refuses it. The same allocation tried here tells whose fault that was.
void CheckBlockMemory(const ZGX_obj& object, const Mesh& mesh) {
    const std::uint64_t triangles = mesh.TriangleCount();
    if (object.vertexBlock != nullptr || triangles == 0) return;
    const std::uint64_t block = ModuleBlockBytes(triangles);
    if (CanAllocateHostBlock(static_cast<std::size_t>(block))) return;
    const std::uint64_t host = HostMeshBytes(mesh.positions.size(), mesh.Counts());
    throw ToolError("out of memory: the module could not make its vertex block of " + std::to_string(block) +
                    " bytes (36 a triangle, " + std::to_string(triangles) + " triangles) beside the " +
                    std::to_string(host) + " bytes that zgxhost holds of the mesh, " + std::to_string(block + host) +
                    " bytes in all; a 32-bit process has at most 4 GB: give a smaller mesh");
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

std::string CallText(const RecordedHostCall& call) {
    return FunctionName(call.function) + "(" + Address(call.first) + ", " + Address(call.second) + ")";
}

bool SameCall(const RecordedHostCall& a, const RecordedHostCall& b) {
    return a.function == b.function && a.first == b.first && a.second == b.second;
}

// What the release was to call against what it called: the counts, and the first call that
// differs, so that a failure shows where the order went wrong.
std::string HostCallsDetail(const std::vector<RecordedHostCall>& expected, const std::vector<RecordedHostCall>& got) {
    std::string detail = "expected " + std::to_string(expected.size()) + " calls, got " + std::to_string(got.size());
    for (std::size_t i = 0; i < std::max(expected.size(), got.size()); ++i) {
        if (i < expected.size() && i < got.size() && SameCall(expected[i], got[i])) continue;
        detail += "; call " + std::to_string(i + 1) + ": expected " +
                  (i < expected.size() ? CallText(expected[i]) : std::string("no call")) + ", got " +
                  (i < got.size() ? CallText(got[i]) : std::string("no call"));
        break;
    }
    return detail;
}

Report TeardownReport(ZGX_obj* object, HeldObject& held, const HostLibraryRecord& record, long heapBefore,
                      Checks& checks) {
    const HungCollisionData hung = HangCollisionData(object);
    record.clear();
    held.Release();

    Report calls = Report::array();
    std::vector<RecordedHostCall> made;
    for (std::uint32_t i = 0; i < record.callCount(); ++i) {
        RecordedHostCall call{};
        record.call(i, &call);
        made.push_back(call);
        calls.push_back({{"function", FunctionName(call.function)},
                         {"first", Address(call.first)},
                         {"second", Address(call.second)}});
    }
    const bool asExpected =
        std::equal(made.begin(), made.end(), hung.expectedCalls.begin(), hung.expectedCalls.end(), SameCall);
    checks.Record(CheckId::ReleaseHostCalls, asExpected, HostCallsDetail(hung.expectedCalls, made));
    const long balance = LiveProcessHeapBlocks() - heapBefore;
    checks.Record(CheckId::ReleaseHeap, balance == 0,
                  "expected 0 blocks left on the process heap, got " + std::to_string(balance));
    return {{"hostCalls", calls}, {"hostBlocks", hung.hostBlocks}, {"heapBalance", balance}};
}

// "a driver at 0x01c2f0a0", or what was expected against the null that came back.
std::string Expected(const std::string& what, const void* got) {
    return got != nullptr ? what + " at " + Address(got) : "expected " + what + ", got null";
}

std::string ShownVector(const Float3& v) {
    return "(" + NumberText(Number(v.x)) + ", " + NumberText(Number(v.y)) + ", " + NumberText(Number(v.z)) + ")";
}

// What the picture shows when it is opened alone: the mesh, the camera and the session's verdict.
std::vector<std::string> Caption(const Mesh& mesh, const CameraDesc& camera, const Checks& checks) {
    const Report counts = checks.Counts();
    std::string verdict = "verdict: every check held";
    if (counts["failed"] != 0 || counts["notRun"] != 0) {
        std::string failed;
        for (const Report& check : checks.List()) {
            if (check["result"] == "failed") failed += (failed.empty() ? "" : ", ") + check["id"].get<std::string>();
        }
        verdict = "verdict: " + std::to_string(counts["held"].get<int>()) + " checks held";
        if (!failed.empty()) verdict += ", " + std::to_string(counts["failed"].get<int>()) + " failed (" + failed + ")";
        if (counts["notRun"] != 0) verdict += ", " + std::to_string(counts["notRun"].get<int>()) + " not run";
    }
    const std::uint64_t triangles = mesh.Counts().Triangles();
    return {"mesh " + mesh.name + ": " + std::to_string(triangles) + (triangles == 1 ? " triangle" : " triangles") +
                " from its faces",
            "camera at " + ShownVector(camera.position) + " looking along " + ShownVector(camera.direction) +
                ", field of view " + NumberText(Number(camera.fieldOfView)) + ", aspect " +
                NumberText(Number(camera.aspect)),
            verdict};
}

// The mesh as the file gives it: counts from its faces' corners, the area of its faces.
Report MeshReport(const Mesh& mesh) {
    Report groups = Report::array();
    for (const MeshGroupData& group : mesh.groups) {
        const FaceCounts counts = CountFaces(group);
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
    Mesh mesh = options.meshPath ? LoadObjMesh(*options.meshPath) : BuiltInCube();
    const CameraDesc camera = options.camera ? CameraFromValues(*options.camera) : FramingCamera(BoundsOf(mesh));

    // Bound before the module loads, so that the module's own import finds it in place.
    const HostLibraryRecord hostLibrary = BindHostLibraryRecord();
    // Loading a pipe would wait for a writer for ever.
    if (const std::optional<std::string> why = NotARegularFile(options.modulePath)) {
        throw InputError("module '" + ValidUtf8(options.modulePath) + "' " + *why +
                         "; give the path of a driver module");
    }
    steps.Enter(Step::LoadModule);
    std::optional<tools::ModuleLoader> loading;
    {
        const LoadCrashWatch watch;
        loading.emplace(options.modulePath);
        if (!loading->Ready() && watch.Crash()) {
            throw ModuleCrash("the module crashed the session while " + std::string(DoingOf(Step::LoadModule)) + ": " +
                              *watch.Crash());
        }
    }
    tools::ModuleLoader& module = *loading;
    if (!module.Ready()) throw InputError(module.Error());
    steps.ModuleLoaded(module);

    Checks checks;
    Report report = {{"schemaVersion", kReportSchemaVersion},
                     {"tool", {{"name", "zgxhost"}, {"version", TOLM_VERSION}}},
                     {"module", ModuleFileReport(options.modulePath, module.LoadedFrom())},
                     {"mesh", MeshReport(mesh)}};
    steps.Enter(Step::CreateDriver);
    HeldDriver held(module, module.createDriver());
    PictureTriangles picture;                            // copied before the release takes the block
    std::optional<std::array<float, 16>> pictureMatrix;  // the view-projection to draw the block data with
    if (checks.Record(CheckId::DriverCreated, held.driver != nullptr, Expected("a driver", held.driver))) {
        DriverInterface& driver = *held.driver;
        steps.Enter(Step::StartUpAnswers);
        report["driver"] = DriverReport(driver);
        steps.Enter(Step::SetCamera);
        report["view"] = ViewReport(driver, camera, mesh);

        const long heapBefore = LiveProcessHeapBlocks();
        steps.Enter(Step::CreateObject);
        ZGX_obj* object = driver.CreateObject();
        if (checks.Record(CheckId::ObjectCreated, object != nullptr, Expected("a scene object", object))) {
            // As the host does, talk to the object only through its table, the object's first
            // word; the module's own class stays out of sight, so no call can bypass the table.
            HeldObject heldObject(*reinterpret_cast<ObjectInterface*>(object));
            HostMeshRecords records(mesh);
            steps.Enter(Step::BuildBlock);
            mesh.blockRoom.Release();
            driver.BuildVertexBlock(records.Source(), object, 0);
            CheckBlockMemory(*object, mesh);
            steps.Enter(Step::ReadBack);
            report["block"] = BlockReport(*object, mesh, checks, options.svgPath ? &picture : nullptr);
            steps.Enter(Step::Release);
            report["teardown"] = TeardownReport(object, heldObject, hostLibrary, heapBefore, checks);
            if (options.svgPath) {
                pictureMatrix.emplace();
                std::memcpy(pictureMatrix->data(), driver.GetViewProjection(), sizeof *pictureMatrix);
            }
        }
        steps.Enter(Step::DeleteDriver);
        held.Delete();
        checks.Record(CheckId::DriverDeleted, held.driver == nullptr,
                      held.driver == nullptr ? std::string("the variable is null")
                                             : "expected the variable null, got " + Address(held.driver));
    }
    // Only after the heap balance, since the C runtime keeps process-heap blocks of its own from
    // the first file that it opens; and after the last check, so that the caption has the verdict.
    if (pictureMatrix) {
        steps.Enter(Step::DrawPicture);
        report["picture"] = WritePicture(*options.svgPath, picture, pictureMatrix->data(), camera.aspect,
                                         Caption(mesh, camera, checks));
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
