// zgxhost: plays the host's side of a whole session against a driver module (start-up
// answers, a camera, a mesh's vertex block read back, a release with collision data, the
// unload) and reports what the module did. The session runs in a child process; the exit
// status says whose fault an unsuccessful run was (see failure/failure.h).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/child/session_process.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/replay/dump.h"
#include "tools/zgxhost/replay/recording.h"
#include "tools/zgxhost/replay/replay.h"
#include "tools/zgxhost/replay/replay_child.h"
#include "tools/zgxhost/report/report.h"
#include "tools/zgxhost/report/svg_picture.h"
#include "tools/zgxhost/session/camera_view.h"
#include "tools/zgxhost/system/output_file.h"
#include "tools/zgxhost/system/platform_io.h"

namespace {

using namespace tolm::zgxhost;

constexpr const char* kFooter =
    "Exit status:\n"
    "  0  every check held\n"
    "  1  a check failed (named on the error stream)\n"
    "  2  bad usage or input: a mesh, camera or module that cannot be used\n"
    "  3  the module crashed the session: the exception or signal, its place as module+offset,\n"
    "     and the step it was in\n"
    "  4  zgxhost itself could not go on (out of memory, cannot write), naming why\n"
    "In the JSON report a number that is not finite is one of the strings \"nan\", \"inf\", \"-inf\".";

int PrintVersion(const std::string& modulePath) {
    // zgxhost has no version of its own: it is released with tolm and carries tolm's.
    std::printf("zgxhost of tolm %s\n", TOLM_VERSION);
    const std::optional<std::string> version = tolm::tools::FileVersionOf(modulePath);
    if (version) {
        std::printf("module %s: file version %s\n", modulePath.c_str(), version->c_str());
    } else {
        std::printf("module %s: no file version resource\n", modulePath.c_str());
    }
    return kChecksHeld;
}

// Output that did not reach its file is a run that did not happen.
int Flushed(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zgxhost: error: cannot write the report to the standard output: %s\n",
                     std::strerror(errno));
        return kToolFailed;
    }
    return status;
}

// The debugger output as the session saw it, the captured texts unchanged and in order.
std::string DebuggerOutputOf(const Report& report) {
    std::string output;
    if (report.contains("debuggerOutput")) {
        for (const auto& text : report["debuggerOutput"]) output += text.get<std::string>();
    }
    return output;
}

// Made before the session, so that a path that cannot be written stops it at once.
void CreateTraceFile(const std::string& path) {
    const std::string failure = WriteOutputFile(path, "");
    if (!failure.empty()) {
        throw InputError("cannot write the trace file '" + path + "' (" + failure +
                         "); give --trace a path in a folder that exists and can be written");
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs a host session against a driver module and reports what it answered."};
    app.name("zgxhost");
    app.footer(kFooter);
    SessionOptions options{tolm::tools::ModuleLoader::DefaultModulePath(), {}, {}, {}, {}};
    std::string meshPath;
    std::string svgPath;
    std::vector<float> cameraValues;
    bool json = false;
    bool quiet = false;
    bool version = false;
    std::string sessionFile;
    std::string outOfMemoryIn;
    std::string traceFile;
    app.add_option("--module", options.modulePath,
                   "driver module to load (default: the build's beside the program, else the package's in the folder "
                   "above)")
        ->capture_default_str();
    app.add_option("--mesh", meshPath, "Wavefront OBJ file to build the vertex block from (default: a cube)")
        // An empty value is most likely a shell variable that was not set: never the cube.
        ->check([](const std::string& path) {
            return path.empty() ? std::string("the file name is empty; give the path of an OBJ file") : "";
        })
        ->type_name("FILE");
    app.add_option("--camera", cameraValues, std::string("camera record: ") + kCameraValueNames)
        ->expected(kCameraValueCount)
        ->type_name("FLOAT");
    app.add_option("--svg", svgPath,
                   "draw the triangles that the module handed back, placed by its view-projection in the camera's "
                   "frame, into an SVG file (an even sample of " +
                       std::to_string(kPictureTriangleLimit) + " of a bigger mesh)")
        ->check([](const std::string& path) { return path.empty() ? std::string("give the SVG file to write") : ""; })
        ->type_name("FILE");
    CLI::Option* jsonFlag = app.add_flag("--json", json, "print the report as one JSON document");
    app.add_flag("--quiet", quiet, "print nothing but failed checks")->excludes(jsonFlag);
    app.add_option("--trace", traceFile, "also write the module's debugger output to FILE")->type_name("FILE");
    app.add_flag("--version", version, "print the version of zgxhost and of the module, and stop");
    std::string recordPath;
    app.add_option("--record", recordPath,
                   "record the session through the tracing build (tolm_trace beside the program, unless --module "
                   "names another) into FILE")
        ->type_name("FILE");

    std::string recordingPath;
    std::string callsText;
    CLI::App* dump = app.add_subcommand("dump", "print a recording as lines in the tracing build's format");
    dump->add_option("FILE", recordingPath, "the recording")->required();
    dump->add_option("--calls", callsText, "only the calls FROM-TO, counted from 1")->type_name("FROM-TO");
    ReplayOptions replayOptions{tolm::tools::ModuleLoader::DefaultModulePath(), {}, {}, {}, false};
    CLI::App* replay = app.add_subcommand(
        "replay", "replay a recording against a module and name every call whose answer differs from the recording");
    replay->add_option("FILE", replayOptions.recordingPath, "the recording")->required();
    replay
        ->add_option("--module", replayOptions.modulePath,
                     "the module to replay against (default: tolm beside "
                     "the program)")
        ->capture_default_str();
    replay
        ->add_option("--against", replayOptions.againstPath,
                     "a second module: both replay, each in its own process, and are compared with each other")
        ->type_name("PATH");
    replay->add_flag("--json", replayOptions.json, "print the verdict as one JSON document");
    replay->add_option("--calls", callsText, "compare only the calls FROM-TO, counted from 1")->type_name("FROM-TO");
    // The replay's own process, for one module.
    CLI::App* replayChild = app.add_subcommand("replay-child")->group("");
    std::string childOutcome;
    replayChild->add_option("FILE", replayOptions.recordingPath)->required();
    replayChild->add_option("--module", replayOptions.modulePath)->required();
    replayChild->add_option("--outcome", childOutcome)->required();
    app.require_subcommand(0, 1);

    // How the parent hands its session process the options and gets the outcome back.
    app.add_option("--session-file", sessionFile)->group("");
    // A test hook: zgxhost runs out of memory as the named step starts.
    app.add_option("--test-out-of-memory-in", outOfMemoryIn)->group("");
    try {
        const std::vector<std::string> arguments = ProgramArguments(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        const std::string message = std::string(error.what()) + " (see zgxhost replay --help)";
        // A replay asked for JSON gets its document even for a command line it cannot use.
        const std::vector<std::string> given(argv, argv + argc);
        if (std::find(given.begin(), given.end(), "replay") != given.end() &&
            std::find(given.begin(), given.end(), "--json") != given.end()) {
            replayOptions.json = true;
            return Flushed(ReplayUsageError(replayOptions, message));
        }
        std::fprintf(stderr, "zgxhost: error: %s (see zgxhost --help)\n", error.what());
        return kBadInput;
    }
    try {
        if (*dump) return RunDump(recordingPath, callsText.empty() ? CallRange{} : ParseCallRange(callsText));
        if (*replay) {
            try {
                if (!callsText.empty()) replayOptions.calls = ParseCallRange(callsText);
            } catch (const InputError& error) {
                return Flushed(ReplayUsageError(replayOptions, error.what()));
            }
            return Flushed(RunReplay(replayOptions));
        }
        if (*replayChild) return RunReplayChild(replayOptions.recordingPath, replayOptions.modulePath, childOutcome);
    } catch (const MalformedRecording& error) {
        std::fprintf(stderr, "zgxhost: error: recording '%s': %s\n", recordingPath.c_str(), error.what());
        return kBadInput;
    } catch (const InputError& error) {
        std::fprintf(stderr, "zgxhost: error: %s\n", error.what());
        return kBadInput;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "zgxhost: error: zgxhost ran out of memory; a 32-bit process has at most 4 GB\n");
        return kToolFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zgxhost: error: %s\n", error.what());
        return kToolFailed;
    }
    if (!recordPath.empty()) {
        if (!app.get_option("--module")->count()) options.modulePath = tolm::tools::ModuleLoader::TracingModulePath();
        if (!StartRecordingTo(recordPath)) {
            std::fprintf(stderr, "zgxhost: error: --record '%s': cannot set TOLM_RECORD for the session\n",
                         recordPath.c_str());
            return kToolFailed;
        }
    }
    if (version) return Flushed(PrintVersion(options.modulePath));
    if (!meshPath.empty()) options.meshPath = meshPath;
    if (!cameraValues.empty()) options.camera = cameraValues;
    if (!svgPath.empty()) options.svgPath = svgPath;
    if (!outOfMemoryIn.empty()) {
        options.outOfMemoryIn = StepWithId(outOfMemoryIn);
        if (!options.outOfMemoryIn) {
            std::fprintf(stderr, "zgxhost: error: --test-out-of-memory-in: no step '%s'\n", outOfMemoryIn.c_str());
            return kBadInput;
        }
    }
    try {
        if (!sessionFile.empty()) return RunSessionFile(sessionFile);
        if (!traceFile.empty()) CreateTraceFile(traceFile);
        const SessionResult result = RunSessionProcess(options);
        if (result.report) {
            PrintReport(*result.report, json ? ReportStyle::Json : quiet ? ReportStyle::Quiet : ReportStyle::Text);
        }
        // A report can come with a failure of zgxhost's own too: the picture it could not write.
        if (!result.message.empty()) std::fprintf(stderr, "zgxhost: error: %s\n", result.message.c_str());
        if (result.report && !traceFile.empty()) {
            const std::string failure = WriteOutputFile(traceFile, DebuggerOutputOf(*result.report));
            if (!failure.empty()) {
                std::fprintf(stderr, "zgxhost: error: cannot write the trace file '%s': %s\n", traceFile.c_str(),
                             failure.c_str());
                return kToolFailed;
            }
        }
        return result.report ? Flushed(result.status) : result.status;
    } catch (const InputError& error) {
        std::fprintf(stderr, "zgxhost: error: %s\n", error.what());
        return kBadInput;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "zgxhost: error: zgxhost ran out of memory; a 32-bit process has at most 4 GB\n");
        return kToolFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zgxhost: error: %s\n", error.what());
        return kToolFailed;
    }
}
