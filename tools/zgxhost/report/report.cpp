/*
 * Prints a session's report from its JSON document, which it only reads. Mesh warnings and failed
 * checks go to the error stream first, in every style; then the standard output gets the JSON,
 * nothing, or the text sections in a fixed order. Each section has a helper that picks its values
 * by key and lays them out with Field or a TextTable. Optional sections are left out when their
 * key is absent, but the checks must be there in every style, and the module, tool and counts for
 * text.
 */
#include "tools/zgxhost/report/report.h"

#include <cstdio>
#include <string>

#include "tools/zgxhost/report/report_number.h"
#include "tools/zgxhost/report/text_table.h"

namespace tolm::zgxhost {
namespace {

using Align = TextTable::Align;

// "1 group", "2 groups".
std::string Count(std::uint64_t count, const std::string& noun) {
    // Zero takes the plural, as in "0 groups". The noun must be one that forms its plural with a
    // plain s.
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Pads the label to 12 columns, so an empty label makes a continuation line whose value lines up
// under the field above.
void Field(const char* label, const std::string& value) { std::printf("%-12s%s\n", label, value.c_str()); }

std::string Float3Text(const Report& v) {
    return "(" + NumberText(v[0]) + ", " + NumberText(v[1]) + ", " + NumberText(v[2]) + ")";
}

void PrintModule(const Report& module) {
    Field("module", module["path"].get<std::string>());
    // Shown only when the loader mapped a file under another path than the one given.
    if (module["loadedFrom"] != module["path"]) Field("", "loaded from " + module["loadedFrom"].get<std::string>());
    Field("", Count(module["size"].get<std::uint64_t>(), "byte") + ", SHA-256 " + module["sha256"].get<std::string>());
    // Null is tested first, because get<std::string>() throws on a null value.
    Field("", module["fileVersion"].is_null() ? "no file version resource"
                                              : "file version " + module["fileVersion"].get<std::string>());
}

void PrintDriver(const Report& driver) {
    Field("driver", driver["name"].get<std::string>());
    Field("device", driver["device"].get<std::string>());
    Field("resolution", std::to_string(driver["resolution"][0].get<unsigned>()) + " x " +
                            std::to_string(driver["resolution"][1].get<unsigned>()));
    const Report& v = driver["viewport"];
    Field("viewport", NumberText(v[0]) + " " + NumberText(v[1]) + " " + NumberText(v[2]) + " " + NumberText(v[3]));
}

void PrintView(const Report& view) {
    const Report& camera = view["camera"];
    std::printf("\n");
    Field("camera", "position " + Float3Text(camera["position"]) + ", direction " + Float3Text(camera["direction"]) +
                        ", up " + Float3Text(camera["up"]));
    Field("", "field of view " + NumberText(camera["fieldOfView"]) + ", near " + NumberText(camera["nearPlane"]) +
                  ", far " + NumberText(camera["farPlane"]) + ", aspect " + NumberText(camera["aspect"]));
    std::printf("view-projection (row-major, for row vectors)\n");
    TextTable matrix({Align::Right, Align::Right, Align::Right, Align::Right});
    for (const Report& row : view["viewProjection"]) {
        matrix.Add({NumberText(row[0]), NumberText(row[1]), NumberText(row[2]), NumberText(row[3])});
    }
    matrix.Print(stdout, "  ");
    std::printf("bounding-box corners in normalized device coordinates\n");
    TextTable corners({Align::Left, Align::Left, Align::Left, Align::Left});
    for (const Report& corner : view["corners"]) {
        // A corner inside the view gets an empty last cell, so that each row has the four cells
        // that the table was made with.
        corners.Add({Float3Text(corner["point"]), "->", Float3Text(corner["ndc"]),
                     corner["inView"].get<bool>() ? "" : "outside the view"});
    }
    corners.Print(stdout, "  ");
}

void PrintMesh(const Report& report) {
    // Checked here and not by PrintReport. The block is looked for only after the mesh, so a
    // report with a block but no mesh shows neither.
    if (!report.contains("mesh")) return;
    const Report& mesh = report["mesh"];
    std::printf("\n");
    Field("mesh", mesh["name"].get<std::string>() + ": " + Count(mesh["groups"].size(), "group") + ", " +
                      Count(mesh["faces"].get<std::uint64_t>(), "face") + ", " +
                      Count(mesh["corners"].get<std::uint64_t>(), "corner") + ", vertex stride " +
                      std::to_string(mesh["stride"].get<unsigned>()));
    Field("", "the faces give " + Count(mesh["triangles"].get<std::uint64_t>(), "triangle") + " and cover an area of " +
                  NumberText(mesh["area"]));
    if (!report.contains("block")) return;
    const Report& block = report["block"];
    // The presence of bytesCopied, not its value, says that the block's data was read back;
    // without it only the announced triangle count is known.
    if (block.contains("bytesCopied")) {
        std::string readBack = Count(block["triangles"].get<std::uint64_t>(), "triangle") +
                               (block.value("readInPlace", false)
                                    ? " read in place, where the module keeps them"
                                    : " read back, " + Count(block["bytesCopied"].get<std::uint64_t>(), "byte"));
        // The area may be null even for data that was read back, and is then left out.
        if (!block["area"].is_null()) readBack += ", covering an area of " + NumberText(block["area"]);
        Field("block data", readBack);
    } else {
        Field("block data", Count(block["triangles"].get<std::uint64_t>(), "triangle") + " announced; not read back");
    }
}

void PrintTeardown(const Report& teardown) {
    std::printf("\n");
    Field("release", "host library calls, in order:");
    for (const Report& call : teardown["hostCalls"]) {
        Field("", "  " + call["function"].get<std::string>() + "(" + call["first"].get<std::string>() + ", " +
                      call["second"].get<std::string>() + ")");
    }
    // The heap balance is read as a signed number, so a negative one prints with its sign.
    Field("",
          Count(teardown["hostBlocks"].get<std::uint64_t>(), "host block") +
              " hung on the object; heap balance afterwards: " + std::to_string(teardown["heapBalance"].get<long>()));
}

void PrintDebuggerOutput(const Report& report) {
    if (!report.contains("debuggerOutput")) return;
    std::printf("\ndebugger output\n");
    for (const Report& text : report["debuggerOutput"]) {
        std::string lines = text.get<std::string>();
        // Takes one line off the front at a time: "a\r\n\nb" prints an indented a, an empty line
        // and an indented b. Each pass removes at least one character, so the loop ends, and a
        // final newline adds no empty line.
        while (!lines.empty()) {
            const std::size_t end = lines.find('\n');
            std::string line = lines.substr(0, end);
            // Without a newline the whole rest was the line, so all of it goes; end + 1 would wrap
            // to 0 there and erase nothing, and the loop would never end.
            lines.erase(0, end == std::string::npos ? lines.size() : end + 1);
            // Trims trailing blanks and the carriage return of a CRLF ending. For a line of blanks
            // alone the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
            line.erase(line.find_last_not_of(" \t\r") + 1);
            if (line.empty()) {
                std::printf("\n");
            } else {
                std::printf("  %s\n", line.c_str());
            }
        }
    }
}

// Shared by the checks table and the error stream, so a check reads the same in both. An empty
// detail leaves out the parentheses.
std::string Describe(const Report& check) {
    const std::string detail = check["detail"].get<std::string>();
    return check["name"].get<std::string>() + (detail.empty() ? "" : " (" + detail + ")");
}

void PrintChecks(const Report& report) {
    std::printf("\nchecks\n");
    TextTable table({Align::Left, Align::Left, Align::Left});
    for (const Report& check : report["checks"]) {
        const std::string result = check["result"].get<std::string>();
        // Only a failure is put in capitals, to stand out in the column; other results print as
        // the report spells them.
        table.Add({result == "failed" ? "FAILED" : result, check["id"].get<std::string>(), Describe(check)});
    }
    table.Print(stdout, "  ");
    const Report& counts = report["counts"];
    // The totals come from the report's counts and are not recounted from the rows above. Only the
    // first number carries the noun: "1 check held, 0 failed, 2 not run".
    std::printf("%s held, %d failed, %d not run\n", Count(counts["held"].get<int>(), "check").c_str(),
                counts["failed"].get<int>(), counts["notRun"].get<int>());
}

}  // namespace

void PrintReport(const Report& report, ReportStyle style) {
    // Warnings exist only within a mesh, so the key is tested first: operator[] on a const
    // document must not be given a missing key.
    if (report.contains("mesh")) {
        for (const Report& warning : report["mesh"]["warnings"]) {
            std::fprintf(stderr, "zgxhost: warning: %s\n", warning.get<std::string>().c_str());
        }
    }
    // Failed checks always reach the error stream, so that --Report and --quiet show them too.
    for (const Report& check : report["checks"]) {
        if (check["result"] == "failed") {
            std::fprintf(stderr, "zgxhost: check failed [%s]: %s\n", check["id"].get<std::string>().c_str(),
                         Describe(check).c_str());
        }
    }
    switch (style) {
        case ReportStyle::Json:
            // Invalid UTF-8, which a path or debugger text may hold, is replaced; dump's default
            // would throw and print no document.
            std::printf("%s\n", report.dump(2, ' ', false, Report::error_handler_t::replace).c_str());
            return;
        case ReportStyle::Quiet: return;
        case ReportStyle::Text: break;
    }
    // Only the text style gets this far, as the other two have returned.
    PrintModule(report["module"]);
    Field("tool", report["tool"]["name"].get<std::string>() + " " + report["tool"]["version"].get<std::string>());
    if (report.contains("recording")) Field("recording", report["recording"].get<std::string>());
    if (report.contains("driver")) PrintDriver(report["driver"]);
    if (report.contains("view")) PrintView(report["view"]);
    PrintMesh(report);
    if (report.contains("teardown")) PrintTeardown(report["teardown"]);
    PrintDebuggerOutput(report);
    PrintChecks(report);
}

}  // namespace tolm::zgxhost
