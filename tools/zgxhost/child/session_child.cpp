/*
 * Takes a session's options to the process that runs it and brings the outcome back, both as JSON
 * documents. RunSessionChild runs the session and leaves either a "report" or an "error" object at
 * the outcome path. ResultOf later reads that file and weighs it against how the process ended, to
 * make one SessionResult. The step entered last is tracked on both sides, so that a failure can be
 * told with what was going on.
 */
#include "tools/zgxhost/child/session_child.h"

#include <cstdio>
#include <new>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/report/report_number.h"
#include "tools/zgxhost/report/svg_picture.h"
#include "tools/zgxhost/system/output_file.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {
namespace {

std::string Doing(const std::optional<Step>& step) {
    return step ? std::string(DoingOf(*step)) : std::string("starting the session");
}

// Keeps the step for messages, plays the out-of-memory hook, and passes each step on.
class ChildSteps final : public StepObserver {
public:
    // Only a reference to `next` is kept, so it must outlive this object.
    ChildSteps(StepObserver& next, std::optional<Step> outOfMemoryIn) : next_(next), outOfMemoryIn_(outOfMemoryIn) {}
    void Enter(Step step) override {
        // Recorded before the step is passed on and before the hook throws, so that a failure in
        // either is told under this step and not the one before.
        current = step;
        next_.Enter(step);
        // An empty outOfMemoryIn_ equals no step, so without one the hook never throws.
        if (step == outOfMemoryIn_) throw std::bad_alloc();
    }
    void ModuleLoaded(const tools::ModuleLoader& module) override { next_.ModuleLoaded(module); }
    std::optional<Step> current;

private:
    StepObserver& next_;
    std::optional<Step> outOfMemoryIn_;
};

// Windows status codes read best in hex: 0xc0000409.
std::string ExitCodeText(int code) {
    // Codes from 0 to 255 stay decimal, so 3 gives "3". Others are taken as unsigned: -1073740791
    // gives "0xc0000409", whose ten characters and terminator fit in the buffer.
    if (code >= 0 && code <= 255) return std::to_string(code);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
    return text;
}

// Writes the error where a report would have gone and returns the status to exit with: `status`
// once it is written, kToolFailed when it cannot be. A failure before the first step is written
// with a null step.
int LeaveError(const std::string& outcomePath, int status, const std::string& message,
               const std::optional<Step>& step) {
    try {
        WriteDocument(
            outcomePath,
            {{"error", {{"status", status}, {"message", message}, {"step", step ? Report(IdOf(*step)) : Report()}}}});
    } catch (const ToolError& error) {
        // Nothing to leave the outcome in: this process says it, and the parent stays quiet.
        std::fprintf(stderr, "zgxhost: error: %s\nzgxhost: error: %s\n", message.c_str(), error.what());
        return kToolFailed;
    }
    return status;
}

// A file name is any bytes natively: one that is not UTF-8 travels as its bytes' values.
Report PathDocument(const std::string& path) {
    // The dump serves only as a UTF-8 test: strict handling throws type_error at a bad byte, and
    // the text it makes is dropped.
    try {
        (void)Report(path).dump(-1, ' ', false, Report::error_handler_t::strict);
        return path;
    } catch (const Report::type_error&) {
        // Going through unsigned char keeps bytes above 127 positive: the two bytes 0x61 0xff
        // become [97, 255], which PathFrom turns back into the same two.
        Report bytes = Report::array();
        for (unsigned char byte : path) bytes.push_back(byte);
        return bytes;
    }
}

std::string PathFrom(const Report& document) {
    if (document.is_string()) return document.get<std::string>();
    std::string path;
    for (const Report& byte : document) path.push_back(static_cast<char>(byte.get<unsigned char>()));
    return path;
}

}  // namespace

Report OptionsDocument(const SessionOptions& options) {
    // Null until the first push_back makes it an array; OptionsFromDocument reads null as no
    // camera.
    Report camera;
    if (options.camera) {
        for (float value : *options.camera) camera.push_back(Number(value));
    }
    return {{"module", PathDocument(options.modulePath)},
            {"mesh", options.meshPath ? PathDocument(*options.meshPath) : Report()},
            {"camera", camera},
            {"svg", options.svgPath ? PathDocument(*options.svgPath) : Report()},
            {"outOfMemoryIn", options.outOfMemoryIn ? Report(IdOf(*options.outOfMemoryIn)) : Report()}};
}

SessionOptions OptionsFromDocument(const Report& document) {
    try {
        // Every key must be there, with null for an option that is not set: `at` throws for a
        // missing one, and only after that check does the plain [] on the const document read it.
        SessionOptions options{PathFrom(document.at("module")), {}, {}, {}, {}};
        if (!document.at("mesh").is_null()) options.meshPath = PathFrom(document["mesh"]);
        if (!document.at("camera").is_null()) {
            options.camera.emplace();
            for (const Report& value : document["camera"])
                options.camera->push_back(static_cast<float>(NumberFrom(value)));
        }
        if (!document.at("svg").is_null()) options.svgPath = PathFrom(document["svg"]);
        if (!document.at("outOfMemoryIn").is_null()) {
            options.outOfMemoryIn = StepWithId(document["outOfMemoryIn"].get<std::string>());
        }
        return options;
    } catch (const std::exception& error) {
        throw ToolError(std::string("the session's options are damaged: ") + error.what());
    }
}

std::optional<Report> ReadDocument(const std::string& path) {
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) return std::nullopt;
    std::string text;
    char buffer[1 << 14];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, read);
    std::fclose(file);
    // With exceptions turned off, bad JSON gives a discarded value, so an empty or half-written
    // file ends as nullopt and not as a throw.
    Report document = Report::parse(text, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    return document;
}

void WriteDocument(const std::string& path, const Report& document) {
    const std::string error = WriteOutputFile(path, document.dump(-1, ' ', false, Report::error_handler_t::replace));
    if (!error.empty()) throw ToolError("cannot write '" + path + "': " + error);
}

int RunSessionChild(const SessionOptions& options, const std::string& outcomePath, StepObserver& steps,
                    const std::function<void(Report&)>& completeReport) {
    ChildSteps childSteps(steps, options.outOfMemoryIn);
    try {
        Report report = RunSession(options, childSteps);
        completeReport(report);
        // When this write throws ToolError, the handler below tries the same path once more with
        // the error document, and if that fails too, LeaveError prints both reasons on stderr.
        WriteDocument(outcomePath, {{"report", report}});
        return StatusOf(report);
    } catch (const InputError& error) {
        return LeaveError(outcomePath, kBadInput, error.what(), childSteps.current);
    } catch (const ModuleCrash& error) {
        return LeaveError(outcomePath, kModuleCrashed, error.what(), childSteps.current);
    } catch (const ToolError& error) {
        return LeaveError(outcomePath, kToolFailed, error.what(), childSteps.current);
    } catch (const std::bad_alloc&) {
        // Unwinding gave back what the session held, so there is room to say it.
        return LeaveError(outcomePath, kToolFailed,
                          "zgxhost ran out of memory while " + Doing(childSteps.current) +
                              "; a 32-bit process has at most 4 GB: try a smaller mesh",
                          childSteps.current);
    } catch (const std::exception& error) {
        // This handler stands last because it would also take bad_alloc, and the advice about
        // memory would be lost.
        return LeaveError(outcomePath, kToolFailed,
                          "zgxhost could not go on while " + Doing(childSteps.current) + ": " + error.what(),
                          childSteps.current);
    }
}

// The order of the checks decides. A crash, a step over time or a kill counts before the file is
// looked at, so a session that crashes after writing its report is still a crash. Next comes what
// the file says. With neither a report nor an error there, kToolFailed is believed only from a
// child that also said it had finished; a module that exits with that same status by itself falls
// through to the last case.
SessionResult ResultOf(const SessionEnd& end, const std::string& outcomePath) {
    if (end.crash) {
        return {kModuleCrashed,
                {},
                "the module crashed the session while " + Doing(end.lastStep) + ": " + *end.crash,
                end.lastStep,
                end.crash};
    }
    if (end.overTime) {
        return {kModuleCrashed,
                {},
                "the module hung the session while " + Doing(end.lastStep) + ": " + *end.overTime +
                    ", so zgxhost ended the session process",
                end.lastStep,
                {}};
    }
    if (end.killed) {
        return {kToolFailed,
                {},
                "the session process was killed from outside zgxhost (" + *end.killed + ") while " +
                    Doing(end.lastStep) + ", perhaps by the system for want of memory: run zgxhost again",
                end.lastStep,
                {}};
    }
    // The child gets its request in this same file, so one that ended early may have left the
    // options there. They have neither key, and the exit status then decides.
    const std::optional<Report> outcome = ReadDocument(outcomePath);
    if (outcome && outcome->contains("report")) {
        const Report& report = (*outcome)["report"];
        // The status is worked out again from the report, not taken from the exit code; the
        // message stays empty unless the picture failed.
        return {StatusOf(report), report, PictureError(report).value_or(""), {}, {}};
    }
    if (outcome && outcome->contains("error")) {
        const Report& error = (*outcome)["error"];
        const std::optional<Step> step = error.contains("step") && error["step"].is_string()
                                             ? StepWithId(error["step"].get<std::string>())
                                             : std::nullopt;
        return {error.at("status").get<int>(), {}, error.at("message").get<std::string>(), step, {}};
    }
    // The child had nowhere to leave its outcome and said why itself.
    if (end.finished && end.exitStatus == kToolFailed) return {kToolFailed, {}, {}, end.lastStep, {}};
    // Without the session's own word that it finished, whatever status it ended with is the module's.
    return {
        kModuleCrashed,
        {},
        "the module ended the session process (exit code " + ExitCodeText(end.exitStatus) + ") while " +
            Doing(end.lastStep) + ", before it could report",
        end.lastStep,
        {}};
}

}  // namespace tolm::zgxhost
