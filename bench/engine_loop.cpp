// An engine's main loop, as a host developer records it: the module loaded by path, then FRAMES
// frames, each a moving camera (SetCamera, slot 25) and sixteen constant slots with the argument
// counts the host passes. bench/replay_timing.py runs it on the tracing build with TOLM_RECORD
// set, times it, and replays the recording. Prints the calls made (the driver's creation and
// deletion among them) and the seconds the frames took. With "constant-only" the frames have no
// camera: what a recording spends on a constant slot's call alone.
// Usage: engine_loop MODULE FRAMES [constant-only]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/engine_frame.h"
#include "tools/module_loader/module_loader.h"

#if defined(_WIN32)
#include <windows.h>

#include "tools/zgxhost/system/import_table.h"
#endif

namespace tolm::bench {
namespace {

constexpr std::uint32_t kMostFrames = 100'000'000;

#if defined(_WIN32)
// The tracing build's debugger lines taken as a host's debugger takes them, not by Wine's own
// slow way, which would time Wine rather than the recording.
void WINAPI TakeDebuggerLine(LPCSTR) {}

void TakeDebuggerLines(const tools::ModuleLoader& module) {
    using LineFn = void(WINAPI*)(LPCSTR);
    LineFn original = nullptr;
    zgxhost::RedirectImport(zgxhost::ImageHolding(reinterpret_cast<const void*>(module.createDriver)),
                            zgxhost::kSystemLibraries, "OutputDebugStringA", original, &TakeDebuggerLine);
}
#else
void TakeDebuggerLines(const tools::ModuleLoader&) {}
#endif

int Run(const char* path, std::uint32_t frames, bool camera) {
    tools::ModuleLoader module(path);
    if (!module.Ready()) {
        std::fprintf(stderr, "engine_loop: %s\n", module.Error().c_str());
        return 2;
    }
    TakeDebuggerLines(module);
    const auto start = std::chrono::steady_clock::now();
    DriverInterface* driver = module.createDriver();
    if (driver == nullptr) {
        std::fprintf(stderr, "engine_loop: %s made no driver\n", path);
        return 1;
    }
    CameraDesc desc = EngineCamera();
    for (std::uint32_t frame = 0; frame < frames; ++frame) EngineFrame(*driver, camera ? &desc : nullptr, frame);
    module.deleteDriver(&driver);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu calls, %.3f s\n", 2 + static_cast<unsigned long long>(frames) * (kConstantCalls + camera),
                seconds);
    return 0;
}

}  // namespace
}  // namespace tolm::bench

int main(int argc, char** argv) {
    char* end = nullptr;
    const unsigned long frames = argc == 3 || argc == 4 ? std::strtoul(argv[2], &end, 10) : 0;
    const bool constantOnly = argc == 4 && std::strcmp(argv[3], "constant-only") == 0;
    if ((argc != 3 && !constantOnly) || end == argv[2] || *end != '\0' || frames == 0 ||
        frames > tolm::bench::kMostFrames) {
        std::fprintf(stderr, "usage: engine_loop MODULE FRAMES [constant-only]   (FRAMES from 1 to %u)\n",
                     tolm::bench::kMostFrames);
        return 2;
    }
    return tolm::bench::Run(argv[1], static_cast<std::uint32_t>(frames), !constantOnly);
}
