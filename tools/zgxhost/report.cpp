/*
 * Writes a session's report to the standard output as text or JSON, with warnings and failed
 * checks going to the error stream first whatever the style. PrintReport picks the style and calls
 * one printer for each section. Sections that a session may lack are tested with contains before
 * they are read, because indexing a const JSON object needs the key to exist. The functions keep
 * no state, so the order of the calls in PrintReport is the order of the text.
 */
#include "tools/zgxhost/report.h"

#include <cstdio>
#include <string>

namespace tolm::zgxhost {
namespace {

using json = Report;

// Gives text such as "(0.5, 1, -2)". A %g number takes at most 13 characters, so three of them and
// the punctuation fit the buffer easily.
std::string Triple(const json& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v[0].get<double>(), v[1].get<double>(), v[2].get<double>());
    return text;
}

void PrintDriver(const json& driver) {
    std::printf("driver      %s\n", driver["name"].get<std::string>().c_str());
    std::printf("device      %s\n", driver["device"].get<std::string>().c_str());
    std::printf("resolution  %u x %u\n", driver["resolution"][0].get<unsigned>(), driver["resolution"][1].get<unsigned>());
    const json& v = driver["viewport"];
    std::printf("viewport    %g %g %g %g\n", v[0].get<double>(), v[1].get<double>(), v[2].get<double>(),
                v[3].get<double>());
}

// Needs the camera, the matrix rows and the corners all present once there is a view.
void PrintView(const json& view) {
    const json& camera = view["camera"];
    std::printf("\ncamera      position %s, direction %s, up %s\n", Triple(camera["position"]).c_str(),
                Triple(camera["direction"]).c_str(), Triple(camera["up"]).c_str());
    std::printf("            field of view %g, near %g, far %g, aspect %g\n", camera["fieldOfView"].get<double>(),
                camera["nearPlane"].get<double>(), camera["farPlane"].get<double>(), camera["aspect"].get<double>());
    std::printf("view-projection (row-major, for row vectors)\n");
    for (const json& row : view["viewProjection"]) {
        std::printf("  %12.6g %12.6g %12.6g %12.6g\n", row[0].get<double>(), row[1].get<double>(),
                    row[2].get<double>(), row[3].get<double>());
    }
    std::printf("bounding-box corners in normalized device coordinates\n");
    for (const json& corner : view["corners"]) {
        // The widths are minimums: a longer point is printed whole and pushes the rest of its line
        // to the right.
        std::printf("  %-28s -> %-32s%s\n", Triple(corner["point"]).c_str(), Triple(corner["ndc"]).c_str(),
                    corner["inView"].get<bool>() ? "" : "  outside the view");
    }
}

void PrintMesh(const json& report) {
    // Takes the whole report because the block data sits beside the mesh, not inside it. Without a
    // mesh the block data is not printed either.
    if (!report.contains("mesh")) return;
    const json& mesh = report["mesh"];
    std::printf("\nmesh        %s: %zu groups, %llu faces, %llu corners, vertex stride %u\n",
                mesh["name"].get<std::string>().c_str(), mesh["groups"].size(),
                mesh["faces"].get<unsigned long long>(), mesh["corners"].get<unsigned long long>(),
                mesh["stride"].get<unsigned>());
    // Nine significant digits, the same as for the block data below, so that the two areas can be
    // compared by eye.
    std::printf("            the faces give %llu triangles and cover an area of %.9g\n",
                mesh["triangles"].get<unsigned long long>(), mesh["area"].get<double>());
    if (report.contains("block")) {
        const json& block = report["block"];
        std::printf("block data  %u triangles read back, %u bytes", block["triangles"].get<unsigned>(),
                    block["bytesCopied"].get<unsigned>());
        // The area may be something other than a number, such as null; the line then ends after
        // the byte count.
        if (block["area"].is_number()) std::printf(", covering an area of %.9g", block["area"].get<double>());
        std::printf("\n");
    }
}

void PrintTeardown(const json& teardown) {
    std::printf("\nrelease     host library calls, in order:\n");
    // The array order is the order of the calls, so it is printed as it stands.
    for (const json& call : teardown["hostCalls"]) {
        std::printf("              %s(%s, %s)\n", call["function"].get<std::string>().c_str(),
                    call["first"].get<std::string>().c_str(), call["second"].get<std::string>().c_str());
    }
    std::printf("            %ld host blocks hung on the object; heap balance afterwards: %ld\n",
                teardown["hostBlocks"].get<long>(), teardown["heapBalance"].get<long>());
}

void PrintDebuggerOutput(const json& report) {
    if (!report.contains("debuggerOutput")) return;
    std::printf("\ndebugger output\n");
    // Each text is written with two spaces in front and no line break added, so line breaks come
    // from the text itself.
    for (const json& text : report["debuggerOutput"]) std::printf("  %s", text.get<std::string>().c_str());
}

// Gives "name (detail)", or the bare name when the detail is empty. Both the error stream and the
// list of checks use it.
std::string Describe(const json& check) {
    const std::string detail = check["detail"].get<std::string>();
    return check["name"].get<std::string>() + (detail.empty() ? "" : " (" + detail + ")");
}

void PrintChecks(const json& checks) {
    int held = 0, failed = 0;
    for (const json& check : checks) {
        const bool ok = check["held"].get<bool>();
        // The totals are counted here from the list, not read from the report.
        ok ? ++held : ++failed;
        std::printf("  %s  %s\n", ok ? "held  " : "FAILED", Describe(check).c_str());
    }
    std::printf("%d checks held, %d failed\n", held, failed);
}

}  // namespace

void PrintReport(const Report& report, ReportStyle style) {
    // The warnings belong to the mesh, so a report without one has none to show.
    if (report.contains("mesh")) {
        for (const json& warning : report["mesh"]["warnings"]) {
            std::fprintf(stderr, "zgxhost: warning: %s\n", warning.get<std::string>().c_str());
        }
    }
    // Failed checks always reach the error stream, so that --json and --quiet show them too.
    for (const json& check : report["checks"]) {
        if (!check["held"].get<bool>()) std::fprintf(stderr, "zgxhost: check failed: %s\n", Describe(check).c_str());
    }
    switch (style) {
        // Prints the whole document with an indent of two and leaves; the text printers below do
        // not run.
        case ReportStyle::Json: std::printf("%s\n", report.dump(2).c_str()); return;
        case ReportStyle::Quiet: return;
        case ReportStyle::Text: break;
    }
    std::printf("module      %s\n", report["module"].get<std::string>().c_str());
    if (report.contains("driver")) PrintDriver(report["driver"]);
    if (report.contains("view")) PrintView(report["view"]);
    // This printer and PrintDebuggerOutput get the whole report and test for their own keys; the
    // others get their section after a test here.
    PrintMesh(report);
    if (report.contains("teardown")) PrintTeardown(report["teardown"]);
    PrintDebuggerOutput(report);
    std::printf("\nchecks\n");
    PrintChecks(report["checks"]);
}

}  // namespace tolm::zgxhost
