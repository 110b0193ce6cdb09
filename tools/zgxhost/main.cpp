// zgxhost: plays the host's side of a whole session against a driver module (start-up
// answers, a camera, a mesh's vertex block read back, a release with collision data, the
// unload) and reports what the module did. Exit status: 0 every check held, 1 a check
// failed, 2 bad usage or input.
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/camera_view.h"
#include "tools/zgxhost/debug_output.h"
#include "tools/zgxhost/input_error.h"
#include "tools/zgxhost/report.h"

namespace {

constexpr int kChecksHeld = 0;
constexpr int kCheckFailed = 1;
constexpr int kBadInput = 2;

}  // namespace

int main(int argc, char** argv) {
    using namespace tolm::zgxhost;
    CLI::App app{"Runs a host session against a driver module and reports what it answered."};
    app.name("zgxhost");
    SessionOptions options{tolm::tools::ModuleLoader::DefaultModulePath(), {}, {}};
    std::string meshPath;
    std::vector<float> cameraValues;
    bool json = false;
    bool quiet = false;
    std::string reportFile;
    app.add_option("--module", options.modulePath, "driver module to load")->capture_default_str();
    app.add_option("--mesh", meshPath, "Wavefront OBJ file to build the vertex block from (default: a cube)");
    app.add_option("--camera", cameraValues, std::string("camera record: ") + kCameraValueNames)
        ->expected(kCameraValueCount)
        ->type_name("FLOAT");
    CLI::Option* jsonFlag = app.add_flag("--json", json, "print the report as one JSON document");
    app.add_flag("--quiet", quiet, "print nothing but failed checks")->excludes(jsonFlag);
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
    if (!cameraValues.empty()) options.camera = cameraValues;
    try {
        if (app.count("--mesh") > 0) {
            // An empty value is most likely a shell variable that was not set: never the cube.
            if (meshPath.empty()) throw InputError("--mesh: the file name is empty; give the path of an OBJ file");
            options.meshPath = meshPath;
        }
        if (!reportFile.empty()) return RunReportingTo(options, reportFile);
        const std::optional<Report> report =
            RunWatchingDebugOutput(options, argv[0], std::vector<std::string>(argv + 1, argv + argc));
        if (!report) return kBadInput;
        PrintReport(*report, json ? ReportStyle::Json : quiet ? ReportStyle::Quiet : ReportStyle::Text);
        return AllChecksHeld(*report) ? kChecksHeld : kCheckFailed;
    } catch (const InputError& error) {
        std::fprintf(stderr, "zgxhost: error: %s\n", error.what());
        return kBadInput;
    }
}
