// What recording costs a host: the same calls made on a recording tracing build, on the same
// build recording as it did before it stored records into mapped room of its file (every record
// written: libtolm_trace_by_writes.so), on the tracing build without a recording and on tolm,
// each loaded as a host loads a module. The recording build is a copy of libtolm_trace.so, so
// that it is a module of its own with its own recorder; TOLM_RECORD is set for the recording
// builds' first calls only. Outside the timing the file that is written is emptied; the one
// stored into views cannot be cut under the recorder (see ClearOutputs).
// Beside the build, the system's own cost of the record's bytes: a plain write of as many bytes
// into a file in the same folder, emptied likewise.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_mesh.h"
#include "bench/side_by_side.h"
#include "collision/scene_object.h"
#include "host/camera_desc.h"
#include "host/driver_interface.h"
#include "platform/linux/standin_control.h"
#include "tools/module_loader/module_loader.h"

#include <fcntl.h>
#include <unistd.h>

namespace tolm::bench {
namespace {

constexpr std::uint32_t kCallsPerRun = 1'000;
constexpr CameraDesc kCamera{{1, 2, 3}, 1.2f, 0.5f, 100, 1.6f, 0, 0, {1, -0.5f, 2}, {0, 1, 0}, 0};

namespace fs = std::filesystem;

struct ThreeBuilds {
    ThreeBuilds() {
        fs::copy_file(TOLM_TRACE_MODULE_PATH, recordingCopy, fs::copy_options::overwrite_existing);
        recording.emplace(recordingCopy.string());
    }
    ~ThreeBuilds() {
        recording.reset();
        fs::remove(recordingCopy);
        fs::remove(recordingFile);
        fs::remove(byWritesFile);
        fs::remove(anchorFile);
    }
    const fs::path folder = fs::temp_directory_path();
    const fs::path recordingCopy = folder / ("libtolm_recording-" + std::to_string(getpid()) + ".so");
    const fs::path recordingFile = folder / ("tolm-bench-" + std::to_string(getpid()) + ".tolmrec");
    const fs::path byWritesFile = folder / ("tolm-bench-writes-" + std::to_string(getpid()) + ".tolmrec");
    const fs::path anchorFile = folder / ("tolm-bench-" + std::to_string(getpid()) + ".anchor");
    tools::ModuleLoader untraced{TOLM_MODULE_PATH};
    tools::ModuleLoader traced{TOLM_TRACE_MODULE_PATH};
    tools::ModuleLoader byWrites{TOLM_TRACE_BY_WRITES_MODULE_PATH};
    std::optional<tools::ModuleLoader> recording;
};

ThreeBuilds& Builds() {
    static ThreeBuilds builds;
    return builds;
}

// The three drivers, the recording one made with TOLM_RECORD set.
struct Drivers {
    DriverInterface* recorded = nullptr;
    DriverInterface* byWrites = nullptr;
    DriverInterface* traced = nullptr;
    DriverInterface* untraced = nullptr;
};

bool MakeDrivers(benchmark::State& state, Drivers& drivers) {
    ThreeBuilds& builds = Builds();
    if (!builds.untraced.Ready() || !builds.traced.Ready() || !builds.recording->Ready() || !builds.byWrites.Ready()) {
        state.SkipWithError(
            (builds.untraced.Error() + builds.traced.Error() + builds.recording->Error() + builds.byWrites.Error())
                .c_str());
        return false;
    }
    drivers.traced = builds.traced.createDriver();
    drivers.untraced = builds.untraced.createDriver();
    setenv("TOLM_RECORD", builds.recordingFile.c_str(), 1);
    drivers.recorded = builds.recording->createDriver();
    setenv("TOLM_RECORD", builds.byWritesFile.c_str(), 1);
    drivers.byWrites = builds.byWrites.createDriver();
    unsetenv("TOLM_RECORD");
    return true;
}

void DeleteDrivers(Drivers& drivers) {
    Builds().recording->deleteDriver(&drivers.recorded);
    Builds().byWrites.deleteDriver(&drivers.byWrites);
    Builds().traced.deleteDriver(&drivers.traced);
    Builds().untraced.deleteDriver(&drivers.untraced);
    StandInClearDebugOutput();
}

// The disk's blocks under a file given back, its length kept: the recorder that stores into a
// view of the file goes on storing there, as it could not past a cut end.
void FreeBlocks(const fs::path& path) {
    const int file = open(path.c_str(), O_RDWR | O_CLOEXEC | O_LARGEFILE);
    if (file < 0) return;
    benchmark::DoNotOptimize(
        fallocate64(file, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off64_t>(fs::file_size(path))));
    close(file);
}

// Outside the timing: the lines that the stand-in keeps, the written recording's bytes. The
// recording stored into views grows by its records as a host's does: giving its pages back
// would have each later store fault them in again, which no host pays.
void ClearOutputs() {
    StandInClearDebugOutput();
    fs::resize_file(Builds().byWritesFile, 0);
}

// A build's records are written at their place, 48 MB each: their blocks are given back.
void ClearBuildOutputs() {
    ClearOutputs();
    FreeBlocks(Builds().recordingFile);
}

using SlotCall = std::function<void(DriverInterface&)>;

void RecordCostCase(benchmark::State& state, const SlotCall& call) {
    Drivers drivers;
    if (!MakeDrivers(state, drivers)) return;
    auto calls = [&](DriverInterface* driver) {
        return [&call, driver] {
            for (std::uint32_t i = 0; i < kCallsPerRun; ++i) call(*driver);
        };
    };
    const Part recorded{"recorded", calls(drivers.recorded), ClearOutputs};
    const Part byWrites{"recorded_by_writes", calls(drivers.byWrites), ClearOutputs};
    const Part traced{"traced", calls(drivers.traced), ClearOutputs};
    const Part untraced{"default", calls(drivers.untraced)};
    MeasureCost(state, kCallsPerRun, recorded, {byWrites, traced, untraced});
    DeleteDrivers(drivers);
}

// Written and emptied as the recorder's file is: each write goes on from where the last ended,
// into a file cut to nothing before it.
class AnchorFile {
public:
    explicit AnchorFile(std::size_t bytes)
        : file_(open(Builds().anchorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_LARGEFILE, 0644)),
          bytes_(bytes, std::uint8_t{0x5a}) {}
    ~AnchorFile() { close(file_); }
    bool Ready() const { return file_ >= 0; }
    void Empty() const { benchmark::DoNotOptimize(ftruncate(file_, 0)); }
    void Write() const {
        std::size_t done = 0;
        while (done < bytes_.size()) {
            const ssize_t written = write(file_, bytes_.data() + done, bytes_.size() - done);
            if (written <= 0) return;
            done += static_cast<std::size_t>(written);
        }
    }

private:
    int file_;
    std::vector<std::uint8_t> bytes_;
};

void RecordedBuildCase(benchmark::State& state) {
    const BenchMesh& mesh = MeshOf<12, IndexOrder::Sequential>();
    // The block's data and the index arrays that the build read: 12 index bytes a triangle
    // against 36 of data. The record's other items are a few hundred bytes.
    const AnchorFile anchor(mesh.OutputBytes() + mesh.OutputBytes() / 3);
    if (!anchor.Ready()) {
        state.SkipWithError(("cannot write " + Builds().anchorFile.string()).c_str());
        return;
    }
    Drivers drivers;
    if (!MakeDrivers(state, drivers)) return;
    auto build = [&mesh](DriverInterface* driver, ZGX_obj* object) {
        return Part{"", [=, &mesh] { driver->BuildVertexBlock(mesh.Source(), object, 0); },
                    [=] {
                        driver->ReleaseVertexBlock(object->vertexBlock, object);
                        object->vertexBlock = nullptr;
                        ClearBuildOutputs();
                    }};
    };
    ZGX_obj* objects[] = {drivers.recorded->CreateObject(), drivers.traced->CreateObject(),
                          drivers.untraced->CreateObject()};
    Part recorded = build(drivers.recorded, objects[0]);
    recorded.name = "recorded";
    Part traced = build(drivers.traced, objects[1]);
    traced.name = "traced";
    Part untraced = build(drivers.untraced, objects[2]);
    untraced.name = "default";
    const Part plainWrite{"plain_write", [&anchor] { anchor.Write(); }, [&anchor] { anchor.Empty(); }};
    // What any recording that has the bytes in the file before the call returns costs at least.
    const Part callAndWrite{"default_and_write",
                            [&untraced, &anchor] {
                                untraced.run();
                                anchor.Write();
                            },
                            [&untraced, &anchor] {
                                untraced.prepare();
                                anchor.Empty();
                            }};
    MeasureThroughput(state, mesh.OutputBytes(), recorded, {traced, untraced, plainWrite}, {callAndWrite});
    for (ZGX_obj* object : objects) {
        reinterpret_cast<ObjectInterface*>(object)->DoCommand(CMD_RELEASE, nullptr);
    }
    DeleteDrivers(drivers);
}

[[maybe_unused]] const bool kRegistered = [] {
    auto slot = [](const char* name, SlotCall call) {
        benchmark::RegisterBenchmark(name, RecordCostCase, std::move(call))
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    };
    slot("RecordingCost/returns_0:slot2", [](DriverInterface& driver) { benchmark::DoNotOptimize(driver.Slot2()); });
    slot("RecordingCost/SetCamera:slot25", [](DriverInterface& driver) { driver.SetCamera(&kCamera); });
    benchmark::RegisterBenchmark("RecordingCost/BuildVertexBlock/sequential_stride12", RecordedBuildCase)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace tolm::bench
