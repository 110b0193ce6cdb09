// What recording costs a constant slot and SetCamera in the Windows tracing build under Wine:
// the same calls on tolm_trace.dll recording (each record stored into mapped room of its
// file), on tolm_trace_by_writes.dll recording (every record written, as the recorder did
// before), and on a copy of tolm_trace.dll that records nothing. Each is a module of its own
// with its own recorder; TOLM_RECORD is set for the recording ones' first calls only, the files
// in the temporary folder. The modules' debugger lines go to a function that takes them as a
// host's debugger would, not to Wine's own slow way with them, which would hide what recording
// costs. Each round times the three in turn, so a busy machine slows them
// alike; the medians over the rounds are printed.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/rounds_option.h"
#include "host/camera_desc.h"
#include "host/driver_interface.h"
#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/system/import_table.h"

namespace tolm::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kCallsPerRound = 2'000;
constexpr CameraDesc kCamera{{1, 2, 3}, 1.2f, 0.5f, 100, 1.6f, 0, 0, {1, -0.5f, 2}, {0, 1, 0}, 0};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string TemporaryPath(const char* name) {
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    return std::string(folder, length > 0 && length < sizeof folder ? length : 0) + name + "-" +
           std::to_string(GetCurrentProcessId());
}

// A module beside this program.
std::string Beside(const char* name) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length > 0 && length < sizeof path ? length : 0);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + name;
}

struct Build {
    const char* name;
    tools::ModuleLoader* module;
    std::string recording;  // empty: nothing recorded
    DriverInterface* driver = nullptr;
};

std::uint32_t linesTaken = 0;
void WINAPI TakeDebuggerLine(LPCSTR line) { linesTaken += line[0] != '\0'; }

using SlotCall = std::function<void(DriverInterface&)>;

void TimeCase(const char* name, std::vector<Build>& builds, const SlotCall& call, std::uint32_t rounds) {
    std::vector<std::vector<double>> times(builds.size());
    // The first round warms the caches and is not counted.
    for (std::uint32_t round = 0; round <= rounds; ++round) {
        for (std::size_t i = 0; i < builds.size(); ++i) {
            const Clock::time_point start = Clock::now();
            for (std::uint32_t c = 0; c < kCallsPerRound; ++c) call(*builds[i].driver);
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCallsPerRound;
            if (round != 0) times[i].push_back(ns);
        }
    }
    std::printf("%-18s", name);
    for (const auto& time : times) std::printf(" %14.1f ns", Median(time));
    std::printf("   %.1f ns\n", Median(times[0]) - Median(times[2]));
}

int Run(std::uint32_t rounds) {
    const std::string unrecordedCopy = TemporaryPath("tolm_trace_unrecorded") + ".dll";
    if (!CopyFileA(Beside("tolm_trace.dll").c_str(), unrecordedCopy.c_str(), FALSE)) {
        std::fprintf(stderr, "error: cannot copy %s to %s; is it built beside this program?\n",
                     Beside("tolm_trace.dll").c_str(), unrecordedCopy.c_str());
        return 1;
    }
    int status = 0;
    {
        tools::ModuleLoader mapped(Beside("tolm_trace.dll"));
        tools::ModuleLoader byWrites(Beside("tolm_trace_by_writes.dll"));
        tools::ModuleLoader unrecorded(unrecordedCopy);
        std::vector<Build> builds{{"recorded", &mapped, TemporaryPath("tolm-timing") + ".tolmrec"},
                                  {"recorded by writes", &byWrites, TemporaryPath("tolm-timing-writes") + ".tolmrec"},
                                  {"traced", &unrecorded, ""}};
        for (Build& build : builds) {
            if (!build.module->Ready()) {
                std::fprintf(stderr, "error: %s: %s\n", build.name, build.module->Error().c_str());
                status = 1;
                break;
            }
            using LineFn = void(WINAPI*)(LPCSTR);
            LineFn original = nullptr;
            zgxhost::RedirectImport(zgxhost::ImageHolding(reinterpret_cast<const void*>(build.module->createDriver)),
                                    zgxhost::kSystemLibraries, "OutputDebugStringA", original, &TakeDebuggerLine);
            SetEnvironmentVariableA("TOLM_RECORD", build.recording.empty() ? nullptr : build.recording.c_str());
            build.driver = build.module->createDriver();
            SetEnvironmentVariableA("TOLM_RECORD", nullptr);
            if (build.driver == nullptr) {
                std::fprintf(stderr, "error: %s made no driver\n", build.name);
                status = 1;
                break;
            }
        }
        if (status == 0) {
            std::printf("Recorded calls against the tracing build: medians of %u rounds of %u calls\n", rounds,
                        kCallsPerRound);
            std::printf("%-18s %17s %17s %17s   %s\n", "case", "recorded", "by writes (before)", "traced",
                        "recording's own cost");
            TimeCase("slot 2 (returns 0)", builds, [](DriverInterface& driver) { driver.Slot2(); }, rounds);
            TimeCase("SetCamera", builds, [](DriverInterface& driver) { driver.SetCamera(&kCamera); }, rounds);
        }
        for (Build& build : builds) {
            if (build.driver != nullptr) build.module->deleteDriver(&build.driver);
            if (!build.recording.empty()) DeleteFileA(build.recording.c_str());
        }
    }
    DeleteFileA(unrecordedCopy.c_str());
    return status;
}

}  // namespace
}  // namespace tolm::bench

int main(int argc, char** argv) {
    return tolm::bench::RunWithRounds(argc, argv, 10'000, tolm::bench::kCallsPerRound, tolm::bench::Run);
}
