// What decoding a recording of an engine's loop costs a call: the loop of bench/engine_loop.cpp
// (a SetCamera and sixteen constant slots a frame; or, as its "constant-only", the constant
// slots alone: small calls of 11 to 20 bytes) recorded once by a copy of the tracing build, so
// that it has a recorder of its own, and then read as a replay reads it: a pass over the file
// through its window (RecordingFilePasses), beside the same reading of the file's bytes held
// in memory, where no window moves; and the parent's checks-and-facts pass, the same pass with
// every call checked (CallCheck), beside the pass alone.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/engine_frame.h"
#include "bench/side_by_side.h"
#include "platform/linux/standin_control.h"
#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/recording/recording_parser.h"
#include "tools/zgxhost/replay/replay_checks.h"

#include <unistd.h>

namespace tolm::bench {
namespace {

namespace fs = std::filesystem;

// 2.2 MB of records with the camera: the window moves on over the file twice a pass.
constexpr std::uint32_t kFrames = 5'000;

// The loop's recording, made on first use and removed at exit.
struct LoopRecording {
    explicit LoopRecording(bool camera) : calls(std::size_t{kFrames} * (kConstantCalls + camera) + 2) {
        fs::copy_file(TOLM_TRACE_MODULE_PATH, moduleCopy, fs::copy_options::overwrite_existing);
        {
            tools::ModuleLoader module(moduleCopy.string());
            if (!module.Ready()) {
                error = module.Error();
                return;
            }
            setenv("TOLM_RECORD", file.c_str(), 1);
            DriverInterface* driver = module.createDriver();
            unsetenv("TOLM_RECORD");
            CameraDesc desc = EngineCamera();
            for (std::uint32_t frame = 0; frame < kFrames; ++frame) {
                EngineFrame(*driver, camera ? &desc : nullptr, frame);
            }
            module.deleteDriver(&driver);
            StandInClearDebugOutput();
        }
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~LoopRecording() {
        fs::remove(moduleCopy);
        fs::remove(file);
    }
    const std::size_t calls;
    // Each recording by a module of its own, whose recorder starts afresh.
    const std::string name = std::to_string(getpid()) + "-" + std::to_string(calls);
    const fs::path folder = fs::temp_directory_path();
    const fs::path moduleCopy = folder / ("libtolm_decode-" + name + ".so");
    const fs::path file = folder / ("tolm-decode-" + name + ".tolmrec");
    std::string error;
    std::vector<std::uint8_t> bytes;
};

LoopRecording& Loop(bool camera) {
    static LoopRecording withCamera(true);
    static LoopRecording constantOnly(false);
    return camera ? withCamera : constantOnly;
}

// The file's bytes held in memory, viewed in place.
class HeldBytes : public zgxhost::RecordingBytes {
public:
    explicit HeldBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Read(std::uint64_t at, std::uint8_t* into, std::size_t count) override {
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), count, into);
    }
    const std::uint8_t* View(std::uint64_t at, std::size_t) override { return bytes_.data() + at; }

private:
    const std::vector<std::uint8_t>& bytes_;
};

// state.range(0): 1 with the camera, 0 with the constant slots alone.
void BM_DecodeLoopRecording(benchmark::State& state) {
    LoopRecording& loop = Loop(state.range(0) != 0);
    if (!loop.error.empty() || loop.bytes.empty()) {
        state.SkipWithError(("the loop was not recorded: " + loop.error).c_str());
        return;
    }
    zgxhost::RecordingFilePasses passes(loop.file.string(), zgxhost::kLeftInFileBytes);
    const std::size_t calls = passes.CallCount();
    if (calls != loop.calls) {
        state.SkipWithError(("the recording holds " + std::to_string(calls) + " calls").c_str());
        return;
    }
    zgxhost::RecordedCall call;
    std::size_t decoded = 0;
    const Part file{"file_pass", [&] {
                        passes.Begin();
                        while (passes.Next(call)) ++decoded;
                    }};
    const Part held{"in_memory", [&] {
                        HeldBytes bytes(loop.bytes);
                        zgxhost::RecordingReader reader(bytes, zgxhost::kLeftInFileBytes);
                        while (reader.Next(call)) ++decoded;
                    }};
    MeasureCost(state, static_cast<std::uint32_t>(calls), file, {held});
    benchmark::DoNotOptimize(decoded);
}
BENCHMARK(BM_DecodeLoopRecording)->ArgName("camera")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// What the checks add to the pass that hands the replay processes their facts.
void BM_CheckLoopRecording(benchmark::State& state) {
    LoopRecording& loop = Loop(true);
    if (!loop.error.empty() || loop.bytes.empty()) {
        state.SkipWithError(("the loop was not recorded: " + loop.error).c_str());
        return;
    }
    zgxhost::RecordingFilePasses passes(loop.file.string(), zgxhost::kLeftInFileBytes);
    zgxhost::RecordedCall call;
    std::size_t decoded = 0;
    const Part checked{"checked", [&] {
                           zgxhost::CallCheck check(passes.Head().fileBytes);
                           passes.Begin();
                           while (passes.Next(call)) check.Check(call);
                           decoded += check.Finish().hostBlockSizes.size();
                       }};
    const Part decoding{"file_pass", [&] {
                            passes.Begin();
                            while (passes.Next(call)) ++decoded;
                        }};
    MeasureCost(state, static_cast<std::uint32_t>(passes.CallCount()), checked, {decoding});
    benchmark::DoNotOptimize(decoded);
}
BENCHMARK(BM_CheckLoopRecording)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolm::bench
