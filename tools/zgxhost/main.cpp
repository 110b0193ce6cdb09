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
#include "tools/zgxhost/child/time_limit.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/replay/dump.h"
#include "tools/zgxhost/replay/info.h"
#include "tools/zgxhost/replay/recording_diff.h"
#include "tools/zgxhost/replay/verb_outcome.h"
#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/replay/replay.h"
#include "tools/zgxhost/replay/replay_child.h"
#include "tools/zgxhost/report/failure_document.h"
#include "tools/zgxhost/report/report.h"
#include "tools/zgxhost/report/svg_picture.h"
#include "tools/zgxhost/session/camera_view.h"
#include "tools/zgxhost/system/file_identity.h"
#include "tools/zgxhost/system/output_file.h"
#include "tools/zgxhost/system/platform_io.h"
#include "tools/zgxhost/text/number_text.h"

namespace {

using namespace tolm::zgxhost;

// The numbers are typed out rather than taken from ExitStatus, so a change to the enum has to be
// carried over to this text and to the verbs' footers by hand.
constexpr const char* kFooter =
    "Exit status, and whose fault it was:\n"
    "  0  every check held\n"
    "  1  the module's: a check failed (named on the error stream)\n"
    "  2  the caller's: bad usage or input, a mesh, camera or module that cannot be used, or an\n"
    "     output that names an input\n"
    "  3  the module's: it crashed, hung (--timeout) or ended the session; the exception or\n"
    "     signal, its place as module+offset, and the step it was in\n"
    "  4  zgxhost's own: it could not go on (out of memory, cannot write), naming why\n"
    "With --json every exit writes one JSON document: the report, or the failure with its status.\n"
    "In the JSON report a number that is not finite is one of the strings \"nan\", \"inf\", \"-inf\".\n"
    "The verbs dump, info, diff and replay have exit statuses of their own: zgxhost help VERB.";

// An option that was not given is empty.
std::optional<std::string> OptionalPath(const std::string& path) {
    // The conversion is spelt out because std::nullopt and a plain string have no common type for
    // the two branches.
    return path.empty() ? std::nullopt : std::optional<std::string>(path);
}

constexpr const char* kReplayFooter =
    "Exit status, and whose fault it was:\n"
    "  0  no difference\n"
    "  1  the module's: differences (each named with its call)\n"
    "  2  the caller's: bad usage, a malformed recording (with the byte offset), a module that\n"
    "     cannot be loaded\n"
    "  3  the module's: it crashed, executed a breakpoint, hung (--timeout) or ended its replay\n"
    "     process in a call, named with the call and slot (module+offset for a crash)\n"
    "  4  zgxhost's own: it could not go on, or its replay process was ended from outside\n"
    "With --json every exit writes one JSON document, and only it, on standard output.";

// There is no sentence about one JSON document here, because dump's --json prints one object a
// line.
constexpr const char* kDumpFooter =
    "Exit status, and whose fault it was:\n"
    "  0  the recording was printed (a recording cut short too: its whole calls, and where it is cut)\n"
    "  2  the caller's: bad usage, a recording that cannot be read or is malformed (with the byte\n"
    "     offset)\n"
    "  4  zgxhost's own: it could not write the standard output, or ran out of memory";

constexpr const char* kInfoFooter =
    "Exit status, and whose fault it was:\n"
    "  0  the summary was printed (a recording cut short or without its end record too: it says so)\n"
    "  2  the caller's: bad usage, a recording that cannot be read or is malformed (with the byte\n"
    "     offset)\n"
    "  4  zgxhost's own: it could not go on (out of memory, cannot write)\n"
    "With --json every exit writes one JSON document, and only it, on standard output.";

constexpr const char* kDiffFooter =
    "Exit status:\n"
    "  0  the two recordings are the same, call by call, after identities\n"
    "  1  differences, each named with its call in the first recording\n"
    "  2  the caller's: bad usage, a recording that cannot be read or is malformed (with the byte\n"
    "     offset), or two recordings made against other slot lists\n"
    "  4  zgxhost's own: it could not go on (out of memory, cannot write)\n"
    "The process ids, addresses and the tracing build's debugger lines are not compared.\n"
    "With --json every exit writes one JSON document, and only it, on standard output.";

void PrintDocument(const Report& document) {
    // With the handler `replace`, bytes that are not valid UTF-8, such as those in a path or in a
    // module's text, become replacement characters. The default handler would throw in the middle
    // of reporting.
    std::printf("%s\n", document.dump(2, ' ', false, Report::error_handler_t::replace).c_str());
}

// A module without a version resource is no failure: both forms report it and return kChecksHeld.
int PrintVersion(const std::string& modulePath, bool json) {
    const std::optional<std::string> version = tolm::tools::FileVersionOf(modulePath);
    if (json) {
        PrintDocument(VersionDocument(modulePath, version));
        return kChecksHeld;
    }
    // zgxhost has no version of its own: it is released with tolm and carries tolm's.
    std::printf("zgxhost of tolm %s\n", TOLM_VERSION);
    if (version) {
        std::printf("module %s: file version %s\n", modulePath.c_str(), version->c_str());
    } else {
        std::printf("module %s: no file version resource\n", modulePath.c_str());
    }
    return kChecksHeld;
}

// Output that did not reach its file is a run that did not happen.
int Flushed(int status) {
    // Standard output is buffered, so a full disk may show only at this flush. ferror also catches
    // a write that failed earlier, when the last flush has nothing left to complain about. Either
    // one replaces the status: a run that would have ended with 0 or 1 ends with 4.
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
    // A report without the key gives an empty string, and so an empty trace file.
    if (report.contains("debuggerOutput")) {
        for (const auto& text : report["debuggerOutput"]) output += text.get<std::string>();
    }
    return output;
}

// Every run that ends without a report ends here: the line on the error stream, and with
// --json the failure as one document, so that a script always has one to read.
int Failed(const FailureFacts& facts, bool json) {
    // The fields of FailureFacts are given in the order status, message, step, module, crash;
    // callers leave {} for what they do not know.
    std::fprintf(stderr, "zgxhost: error: %s\n", facts.message.c_str());
    if (json) PrintDocument(FailureDocument(facts));
    // Only the JSON form has written to standard output, so only there can a failed write turn the
    // status into kToolFailed.
    return json ? Flushed(facts.status) : facts.status;
}

// Whether --json was asked for, read from the arguments themselves when they did not parse.
bool AsksForJson(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        // After "--" every word is a positional argument, so in "-- --json" the second word is a
        // file name and not the flag.
        if (argument == "--") return false;
        if (argument == "--json") return true;
    }
    return false;
}

// Made before the session, so that a path that cannot be written stops it at once.
void CreateTraceFile(const std::string& path) {
    // Writing no bytes tries the path out, and WriteOutputFile answers with an empty text when it
    // worked. The call already touches the file, so RefuseOutputsOverInputs has to run first, or a
    // path that names the mesh would be written to before it is refused.
    const std::string failure = WriteOutputFile(path, "");
    if (!failure.empty()) {
        throw InputError("cannot write the trace file '" + path + "' (" + failure +
                         "); give --trace a path in a folder that exists and can be written");
    }
}

// An empty value is most likely a shell variable that was not set: never a default.
CLI::Validator NotEmpty(const std::string& what) {
    // CLI11 takes an empty answer as valid and any other text as the error to show. `what` is
    // captured by value because the validator is used during parsing, long after this call has
    // returned.
    return CLI::Validator(
        [what](const std::string& value) { return value.empty() ? "the value is empty; give " + what : std::string(); },
        "", "not empty");
}

// Refused before anything is written: an output never replaces a file that the session reads,
// nor the other output, however the two paths are spelt.
void RefuseOutputsOverInputs(const SessionOptions& options, const std::string& traceFile,
                             const std::string& recordFile) {
    // A path with the option that gave it, so that the message can name both sides of a clash.
    struct Named {
        std::string option;
        std::string path;
    };
    // The module is an input in every session; the mesh is one only when it was given, as the
    // default cube has no file.
    std::vector<Named> inputs{{"--module", options.modulePath}};
    if (options.meshPath) inputs.push_back({"--mesh", *options.meshPath});
    std::vector<Named> outputs;
    if (!traceFile.empty()) outputs.push_back({"--trace", traceFile});
    if (options.svgPath) outputs.push_back({"--svg", *options.svgPath});
    if (!recordFile.empty()) outputs.push_back({"--record", recordFile});
    // For "--trace out.txt --svg ./out.txt", the trace file passes against the module and then
    // joins the inputs, and the picture is refused as the same file as --trace. An output joins
    // only after the inner loop, because growing the vector while it is walked would invalidate
    // the loop's iterators.
    for (const Named& output : outputs) {
        for (const Named& input : inputs) {
            if (!SameFile(output.path, input.path)) continue;
            throw InputError(output.option + " '" + output.path + "' names the same file as " + input.option + " '" +
                             input.path + "'; give " + output.option +
                             " a file of its own (zgxhost never writes over a file that it reads or writes)");
        }
        // The outputs after this one are checked against it too.
        inputs.push_back(output);
    }
}

}  // namespace

// Parses the command line, then takes one of three ways. A verb runs in the first try block below
// and returns there. --version prints and returns. Everything else is a session, which a child
// process of this program runs while this one waits for its result and reports it. The same main
// also serves the children: replay-child is a hidden verb, and the session's child is told by
// --session-file. What they print is the module's, so their statuses are returned without Flushed.
int main(int argc, char** argv) {
    CLI::App app{"Runs a host session against a driver module and reports what it answered."};
    app.name("zgxhost");
    // "/tmp/a.tolmrec" is a path under Wine, not an option; subcommands take this from the app.
    app.allow_windows_style_options(false);
    app.footer(kFooter);
    // Only the module has a default here. The options below are parsed into plain strings where
    // empty means not given, and are copied into the optional fields after parsing.
    SessionOptions options{tolm::tools::ModuleLoader::DefaultModulePath(), {}, {}, {}, {}};
    std::string meshPath;
    std::string svgPath;
    std::vector<std::string> cameraValues;
    bool json = false;
    bool quiet = false;
    bool version = false;
    std::string sessionFile;
    std::string outOfMemoryIn;
    std::string traceFile;
    int timeoutSeconds = kDefaultUnitSeconds;
    // capture_default_str puts the variable's present value into the help, so the default must be
    // set before this call.
    app.add_option("--module", options.modulePath,
                   "driver module to load (default: the build's beside the program, else the package's in the folder "
                   "above)")
        ->check(NotEmpty("the path of a driver module"))
        ->capture_default_str();
    app.add_option("--mesh", meshPath, "Wavefront OBJ file to build the vertex block from (default: a cube)")
        // An empty value is most likely a shell variable that was not set: never the cube.
        ->check([](const std::string& path) {
            return path.empty() ? std::string("the file name is empty; give the path of an OBJ file") : "";
        })
        ->type_name("FILE");
    // The values are taken as text and not as floats, so that CLI11 does not convert them by its
    // own rules; ReadFloat does it after parsing.
    app.add_option("--camera", cameraValues, std::string("camera record: ") + kCameraValueNames)
        ->expected(kCameraValueCount)
        ->check(NotEmpty("a number"))
        ->type_name("FLOAT");
    app.add_option("--svg", svgPath,
                   "draw the triangles that the module handed back, placed by its view-projection in the camera's "
                   "frame, into an SVG file (an even sample of " +
                       std::to_string(kPictureTriangleLimit) + " of a bigger mesh)")
        ->check([](const std::string& path) { return path.empty() ? std::string("give the SVG file to write") : ""; })
        ->type_name("FILE");
    CLI::Option* jsonFlag = app.add_flag("--json", json, "print the report as one JSON document");
    // Because the two flags exclude each other, giving both is a usage error, and the choice of
    // the report's style at the end never has to rank them.
    app.add_flag("--quiet", quiet, "print nothing but failed checks")->excludes(jsonFlag);
    app.add_option("--trace", traceFile, "also write the module's debugger output to FILE")
        ->check(NotEmpty("the trace file to write"))
        ->type_name("FILE");
    // The range refuses 0, which would end every step at once, and goes up to 86400 seconds, a
    // whole day.
    app.add_option("--timeout", timeoutSeconds,
                   "seconds that one step of the session (loading the module, creating the driver, a call) may take "
                   "before the module is taken to hang and the session is ended, exit status 3; generous by default, "
                   "so that a mesh of 50 million triangles never reaches it")
        ->check(CLI::Range(1, 24 * 3600))
        ->capture_default_str()
        ->type_name("SECONDS");
    app.add_flag("--version", version, "print the version of zgxhost and of the module, and stop");
    std::string recordPath;
    app.add_option("--record", recordPath,
                   "record the session through the tracing build (tolm_trace beside the program, unless --module "
                   "names another) into FILE")
        ->check(NotEmpty("the recording file to write"))
        ->type_name("FILE");

    // dump, info and diff all store their first file here, and dump and replay share callsText.
    // That works because at most one verb is parsed in a run.
    std::string recordingPath;
    std::string callsText;
    CLI::App* dump = app.add_subcommand("dump", "print a recording as lines in the tracing build's format");
    dump->footer(kDumpFooter);
    dump->add_option("FILE", recordingPath, "the recording")->required();
    dump->add_option("--calls", callsText, "only the calls FROM-TO, counted from 1")->type_name("FROM-TO");
    std::string slotText;
    dump->add_option("--slot", slotText,
                     "only the calls of one slot: a driver slot's number (25) or name (SetCamera), an object slot's "
                     "as object:N (object:11) or by name (DoCommand), or an export's name (ZGX_CreateDriver)")
        ->type_name("SLOT");
    std::string objectText;
    dump->add_option("--object", objectText, "only the calls on object K, with it as an argument, or that return it (the one that made it)")
        ->type_name("K");
    // Each verb has a JSON flag of its own; the session's `json` stays false when --json comes
    // after the verb.
    bool dumpJson = false;
    dump->add_flag("--json", dumpJson,
                   "print one JSON object a line: the header, each call with its items, the end "
                   "(tools/zgxhost/replay/dump-line.schema.json)");
    CLI::App* info = app.add_subcommand(
        "info", "summarise a recording: its header, complete or cut, calls per slot, what was made, released and "
                "still live at the end");
    info->footer(kInfoFooter);
    info->add_option("FILE", recordingPath, "the recording")->required();
    bool infoJson = false;
    info->add_flag("--json", infoJson,
                   "print the summary as one JSON document (tools/zgxhost/replay/recording-info.schema.json)");
    std::string secondPath;
    CLI::App* diff = app.add_subcommand(
        "diff", "compare two recordings call by call, identities as identities, and name every call that differs");
    diff->footer(kDiffFooter);
    diff->add_option("A", recordingPath, "the first recording: what is expected")->required();
    diff->add_option("B", secondPath, "the second recording: what is compared with it")->required();
    bool diffJson = false;
    diff->add_flag("--json", diffJson,
                   "print the verdict as one JSON document (tools/zgxhost/replay/recording-diff.schema.json)");
    // The verb replay and the hidden replay-child fill the same options. The child's --module is
    // required, so the default set here serves only replay.
    ReplayOptions replayOptions{tolm::tools::ModuleLoader::DefaultModulePath(), {}, {}, {}, false};
    CLI::App* replay = app.add_subcommand(
        "replay", "replay a recording against a module and name every call whose answer differs from the recording");
    replay->footer(kReplayFooter);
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
    // Kept apart from the session's timeoutSeconds, since this option belongs to the verb and is
    // counted per replayed call.
    int replayTimeoutSeconds = kDefaultUnitSeconds;
    replay
        ->add_option("--timeout", replayTimeoutSeconds,
                     "seconds that one replayed call (or loading the module) may take before the module is taken to "
                     "hang and its replay process is ended, exit status 3; generous by default")
        ->check(CLI::Range(1, 24 * 3600))
        ->capture_default_str()
        ->type_name("SECONDS");
    std::string helpVerb;
    CLI::App* help = app.add_subcommand("help", "print the help of zgxhost, or of one verb, and its exit statuses");
    help->footer("Exit status: 0, or 2 for a verb that zgxhost does not have.");
    help->add_option("VERB", helpVerb, "dump, info, diff or replay; none for the session's");
    // The replay's own process, for one module.
    CLI::App* replayChild = app.add_subcommand("replay-child")->group("");
    std::string childOutcome;
    replayChild->add_option("FILE", replayOptions.recordingPath)->required();
    replayChild->add_option("--module", replayOptions.modulePath)->required();
    replayChild->add_option("--outcome", childOutcome)->required();
    // The parent's facts of the recording, waited for there; without it, a reading of its own.
    std::string childFacts;
    replayChild->add_option("--facts", childFacts);
    // The words that a child process says to its parent (the session's too).
    std::string channelPath;
    replayChild->add_option(kChannelOption, channelPath);
    // The channel is registered twice because the replay's child is parsed as a verb and the
    // session's child as the app itself. An empty group keeps an option or a verb out of the help
    // while it is still parsed.
    app.add_option(kChannelOption, channelPath)->group("");
    // No verb means a session. Once one verb is chosen, CLI11 matches no further verb names, which
    // is what lets "help dump" pass "dump" to help as its VERB.
    app.require_subcommand(0, 1);

    // How the parent hands its session process the options and gets the outcome back.
    app.add_option("--session-file", sessionFile)->group("");
    // A test hook: zgxhost runs out of memory as the named step starts.
    app.add_option("--test-out-of-memory-in", outOfMemoryIn)->group("");
    // Declared outside the try block because the handlers look through the raw words when parsing
    // has failed.
    std::vector<std::string> arguments;
    try {
        arguments = ProgramArguments(argc, argv);
        // These pointers point into the strings of `arguments`, which must not change before parse
        // returns. CLI11 takes the first entry as the program's name.
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp& help) {
        // CallForHelp is itself a ParseError, so it has to be caught first, or asking for help
        // would be reported as bad usage. exit prints the help and gives status 0.
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // info and diff asked for JSON get their own document for a command line they cannot use.
        for (const char* verb : {"info", "diff"}) {
            // After a failed parse the verb objects cannot be relied on to say what was chosen, so
            // the verb is looked for among the words themselves.
            if (std::find(arguments.begin(), arguments.end(), verb) == arguments.end() || !AsksForJson(arguments)) {
                continue;
            }
            Report document = VerbDocument(verb);
            if (std::string(verb) == "info") {
                // The path may still be empty here, as parsing can stop before it is stored.
                document["recording"] = recordingPath;
            } else {
                document["first"] = recordingPath;
                document["second"] = secondPath;
            }
            // The error is thrown inside the callback so that RunVerb turns it into a document and
            // a status in the same way as an InputError from the verb's real work.
            return Flushed(RunVerb(true, document, [&]() -> int {
                throw InputError(std::string(error.what()) + " (see zgxhost " + verb + " --help)");
            }));
        }
        // A replay asked for JSON gets its document even for a command line it cannot use.
        if (std::find(arguments.begin(), arguments.end(), "replay") != arguments.end() && AsksForJson(arguments)) {
            // Set by hand, because parsing may have stopped before the flag was stored.
            replayOptions.json = true;
            return Flushed(ReplayUsageError(replayOptions, std::string(error.what()) + " (see zgxhost replay --help)"));
        }
        // Reached for a session, for dump and help, and for any verb without --json. No step,
        // module or crash is known yet, so those three stay empty.
        return Failed({kBadInput, std::string(error.what()) + " (see zgxhost --help)", {}, {}, {}},
                      AsksForJson(arguments));
    }
    // The children's standard output is the module's, and they end without flushing it.
    if (!*replayChild && sessionFile.empty()) BufferOutput(stdout);
    try {
        // An App converts to true when its verb was parsed, which is how each branch below is
        // chosen.
        if (*help) {
            if (helpVerb.empty()) {
                // The app's own help, not that of the verb "help" that was chosen.
                std::printf("%s", app.get_formatter()->make_help(&app, "zgxhost", CLI::AppFormatMode::Normal).c_str());
                return Flushed(kChecksHeld);
            }
            // Only these four can be asked for: "help help" and "help replay-child" fall through
            // to the error below.
            for (const CLI::App* verb : {dump, info, diff, replay}) {
                if (verb->get_name() != helpVerb) continue;
                std::printf("%s", verb->help("zgxhost").c_str());
                return Flushed(kChecksHeld);
            }
            throw InputError("help '" + helpVerb + "': zgxhost has no such verb; give dump, info, diff or replay");
        }
        // Lines end in LF alone on every platform, so that two outputs compare as text.
        if (*info || *diff || *dump) KeepLineEnds(stdout);
        if (*info) return Flushed(RunInfo(recordingPath, infoJson));
        if (*diff) return Flushed(RunDiff(recordingPath, secondPath, diffJson));
        if (*dump) {
            // A part of the filter that was not given is left unset, so without any of the three
            // options the filter stays as it was constructed.
            CallFilter filter;
            if (!callsText.empty()) filter.calls = ParseCallRange(callsText);
            if (!slotText.empty()) filter.slot = ParseSlotChoice(slotText);
            if (!objectText.empty()) filter.object = ParseObjectChoice(objectText);
            return RunDump(recordingPath, filter, dumpJson);
        }
        if (*replay) {
            // Caught here and not by the handlers below, since those print only a line, while
            // ReplayUsageError is given the options and so can answer with a document under
            // --json.
            try {
                if (!callsText.empty()) replayOptions.calls = ParseCallRange(callsText);
            } catch (const InputError& error) {
                return Flushed(ReplayUsageError(replayOptions, error.what()));
            }
            replayOptions.callTimeout = std::chrono::seconds(replayTimeoutSeconds);
            return Flushed(RunReplay(replayOptions));
        }
        if (*replayChild) {
            return RunReplayChild(replayOptions.recordingPath, replayOptions.modulePath, childOutcome,
                                  OptionalPath(channelPath), OptionalPath(childFacts));
        }
    } catch (const MalformedRecording& error) {
        std::fprintf(stderr, "zgxhost: error: recording '%s': %s\n", recordingPath.c_str(), error.what());
        return kBadInput;
    } catch (const InputError& error) {
        std::fprintf(stderr, "zgxhost: error: %s\n", error.what());
        return kBadInput;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception too, so this handler must stand before the general
        // one to keep its own message; the same holds for InputError above.
        std::fprintf(stderr, "zgxhost: error: zgxhost ran out of memory; a 32-bit process has at most 4 GB\n");
        return kToolFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zgxhost: error: %s\n", error.what());
        return kToolFailed;
    }
    // What was at --record's path before, so that a module that records nothing is told apart
    // from one that wrote the file.
    std::optional<FileStamp> recordBefore;
    if (!recordPath.empty()) {
        // The stamp must be taken before the session starts, as it is compared with a second one
        // after the session has ended.
        recordBefore = StampOf(recordPath);
        // count tells whether --module was really given. Comparing the path with the default would
        // not do, because a user may name the default module on purpose, and that choice is kept.
        if (!app.get_option("--module")->count()) options.modulePath = tolm::tools::ModuleLoader::TracingModulePath();
        if (!StartRecordingTo(recordPath)) {
            std::fprintf(stderr, "zgxhost: error: --record '%s': cannot set TOLM_RECORD for the session\n",
                         recordPath.c_str());
            return kToolFailed;
        }
    }
    // Standing after the --record block, this reports on the tracing build when --record is given
    // without --module. Standing before the checks below, it does not ask for a usable camera.
    if (version) return Flushed(PrintVersion(options.modulePath, json));
    if (!meshPath.empty()) options.meshPath = meshPath;
    if (!cameraValues.empty()) {
        // One reading of numbers for camera and mesh: "1e39" and "0x10" are refused in both.
        std::vector<float> camera(cameraValues.size());
        for (std::size_t i = 0; i < cameraValues.size(); ++i) {
            // ReadFloat answers with an empty text when it has filled the number in. The message
            // counts from 1, so a bad value at index 2 is called value 3.
            const std::string failure = ReadFloat(cameraValues[i], camera[i]);
            if (!failure.empty()) {
                std::fprintf(stderr, "zgxhost: error: --camera: value %zu, %s; give %d numbers: %s\n", i + 1,
                             failure.c_str(), kCameraValueCount, kCameraValueNames);
                return kBadInput;
            }
        }
        options.camera = camera;
    }
    if (!svgPath.empty()) options.svgPath = svgPath;
    if (!outOfMemoryIn.empty()) {
        // An unknown step is refused here, before any process is started; otherwise the hook would
        // never fire and a test would pass without having tested anything.
        options.outOfMemoryIn = StepWithId(outOfMemoryIn);
        if (!options.outOfMemoryIn) {
            return Failed({kBadInput, "--test-out-of-memory-in: no step '" + outOfMemoryIn + "'", {}, {}, {}}, json);
        }
    }
    // The session process writes no document of its own: its parent does.
    const bool document = json && sessionFile.empty();
    // Kept outside the try block so that the handlers can name the module too. It is copied after
    // --record has had its say, so it is the path that the session really uses.
    const std::optional<std::string> module = options.modulePath;
    try {
        // The child leaves before the checks of the outputs, which its parent has already made: a
        // second CreateTraceFile would have no purpose here.
        if (!sessionFile.empty()) return RunSessionFile(sessionFile, OptionalPath(channelPath));
        // The order of the next three steps matters: clashes are refused while no file has been
        // touched, then the trace path is tried out, and only then is the time of a session spent.
        RefuseOutputsOverInputs(options, traceFile, recordPath);
        if (!traceFile.empty()) CreateTraceFile(traceFile);
        SessionResult result = RunSessionProcess(options, std::chrono::seconds(timeoutSeconds));
        // Without a report there are two cases. With a message, the failure is passed on with the
        // step, module and crash that are known. Without one, the child has already written the
        // reason to the error stream, so no second error line is added and only the JSON reader
        // still needs a document.
        if (!result.report) {
            if (result.message.empty()) {
                // The child had nowhere to leave its outcome and said why itself.
                if (document) {
                    PrintDocument(FailureDocument({result.status,
                                                   "the session process could not leave its outcome; "
                                                   "the error stream says why",
                                                   {},
                                                   module,
                                                   {}}));
                }
                // The same rule as in Failed: the flush is checked only when a document was
                // printed.
                return document ? Flushed(result.status) : result.status;
            }
            // The step is turned into its id, the same kind of text that StepWithId reads, and
            // stays empty when no step is known.
            const std::optional<std::string> step =
                result.step ? std::optional<std::string>(IdOf(*result.step)) : std::nullopt;
            return Failed({result.status, result.message, step, module, result.crash}, document);
        }
        if (!recordPath.empty()) {
            // An unchanged stamp means that the session did not write the file, even if an older
            // recording lies at that path. This is tested before PrintReport, so that under --json
            // the failure document is the only one printed.
            if (StampOf(recordPath) == recordBefore) {
                return Failed({kBadInput,
                               "--record '" + recordPath + "': the module '" + options.modulePath +
                                   "' wrote no recording: only the tracing build records (trace/tolm.dll in the "
                                   "package, tolm_trace beside zgxhost in a build); give it to --module, or leave "
                                   "--module out (if it was the tracing build, its debugger output says why)",
                               {},
                               module,
                               {}},
                              document);
            }
            (*result.report)["recording"] = recordPath;
        }
        // From here on failures go to the error stream as plain lines, because the one document
        // that --json promises is already printed.
        PrintReport(*result.report, json ? ReportStyle::Json : quiet ? ReportStyle::Quiet : ReportStyle::Text);
        // A report can come with a failure of zgxhost's own too: the picture it could not write.
        if (!result.message.empty()) std::fprintf(stderr, "zgxhost: error: %s\n", result.message.c_str());
        if (!traceFile.empty()) {
            // The file was created before the session and now gets its text. A failure at this
            // point is kToolFailed and not bad input, since the path could be written when the run
            // began, and it takes the place of the session's own status.
            const std::string failure = WriteOutputFile(traceFile, DebuggerOutputOf(*result.report));
            if (!failure.empty()) {
                std::fprintf(stderr, "zgxhost: error: cannot write the trace file '%s': %s\n", traceFile.c_str(),
                             failure.c_str());
                return kToolFailed;
            }
        }
        // The session's status stands, for example 1 for a failed check, unless the report did not
        // reach standard output.
        return Flushed(result.status);
    } catch (const InputError& error) {
        // Unlike the handlers of the verbs, these go through Failed, so that a session under
        // --json leaves a document for a thrown error too. In the session's child `document` is
        // false, and only the error line is written.
        return Failed({kBadInput, error.what(), {}, module, {}}, document);
    } catch (const std::bad_alloc&) {
        return Failed({kToolFailed, "zgxhost ran out of memory; a 32-bit process has at most 4 GB", {}, module, {}},
                      document);
    } catch (const std::exception& error) {
        return Failed({kToolFailed, error.what(), {}, module, {}}, document);
    }
}
