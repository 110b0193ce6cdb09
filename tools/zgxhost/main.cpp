// zgxhost: plays the host's side of a whole session against a driver module (start-up
// answers, a camera, a mesh's vertex block read back, a release with collision data, the
// unload) and reports what the module did. Exit status: 0 every check held, 1 a check
// failed, 2 bad usage or input, 4 the tool itself could not go on (a file it cannot write).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/camera_view.h"
#include "tools/zgxhost/debug_output.h"
#include "tools/zgxhost/input_error.h"
#include "tools/zgxhost/report.h"
#include "tools/zgxhost/svg_picture.h"

namespace {

constexpr int kChecksHeld = 0;
constexpr int kCheckFailed = 1;
constexpr int kBadInput = 2;
constexpr int kToolFailed = 4;

// The debugger output as the session saw it, one write a captured text, unchanged.
void WriteDebuggerOutput(const tolm::zgxhost::Report& report, std::ofstream& file) {
    if (!report.contains("debuggerOutput")) return;
    for (const auto& text : report["debuggerOutput"]) file << text.get<std::string>();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tolm::zgxhost;
    CLI::App app{"Runs a host session against a driver module and reports what it answered."};
    app.name("zgxhost");
    SessionOptions options{tolm::tools::ModuleLoader::DefaultModulePath(), {}, {}};
    std::string meshPath;
    std::string svgPath;
    std::vector<float> cameraValues;
    bool json = false;
    bool quiet = false;
    std::string reportFile;
    std::string traceFile;
    app.add_option("--module", options.modulePath, "driver module to load")->capture_default_str();
    app.add_option("--mesh", meshPath, "Wavefront OBJ file to build the vertex block from (default: a cube)");
    app.add_option("--camera", cameraValues, std::string("camera record: ") + kCameraValueNames)
        ->expected(kCameraValueCount)
        ->type_name("FLOAT");
    app.add_option("--svg", svgPath,
                   "draw the triangles that the module handed back, placed by its view-projection in the camera's "
                   "frame, into an SVG file (an even sample of " + std::to_string(kPictureTriangleLimit) +
                       " of a bigger mesh)")
        ->check([](const std::string& path) { return path.empty() ? std::string("give the SVG file to write") : ""; })
        ->type_name("FILE");
    CLI::Option* jsonFlag = app.add_flag("--json", json, "print the report as one JSON document");
    app.add_flag("--quiet", quiet, "print nothing but failed checks")->excludes(jsonFlag);
    app.add_option("--trace", traceFile, "also write the module's debugger output to FILE")->type_name("FILE");
    // How the Windows flavour's debugger parent gets the report back from its session child.
    app.add_option("--report-file", reportFile)->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "zgxhost: error: %s (see zgxhost --help)\n", error.what());
        return kBadInput;
    }
    if (!meshPath.empty()) options.meshPath = meshPath;
    if (!cameraValues.empty()) options.camera = cameraValues;
    if (!svgPath.empty()) options.svgPath = svgPath;
    try {
        if (!reportFile.empty()) return RunReportingTo(options, reportFile);
        // Opened before the session, so that a path that cannot be written stops it at once.
        std::ofstream trace;
        if (!traceFile.empty()) {
            trace.open(traceFile, std::ios::binary);
            if (!trace) {
                throw InputError("cannot write the trace file '" + traceFile +
                                 "'; give --trace a path in a folder that exists and can be written");
            }
        }
        const std::optional<Report> report =
            RunWatchingDebugOutput(options, argv[0], std::vector<std::string>(argv + 1, argv + argc));
        if (!report) return kBadInput;
        if (trace.is_open()) WriteDebuggerOutput(*report, trace);
        PrintReport(*report, json ? ReportStyle::Json : quiet ? ReportStyle::Quiet : ReportStyle::Text);
        const std::optional<std::string> pictureError = PictureError(*report);
        if (pictureError) std::fprintf(stderr, "zgxhost: error: %s\n", pictureError->c_str());
        if (!AllChecksHeld(*report)) return kCheckFailed;
        return pictureError ? kToolFailed : kChecksHeld;
    } catch (const InputError& error) {
        std::fprintf(stderr, "zgxhost: error: %s\n", error.what());
        return kBadInput;
    }
}
