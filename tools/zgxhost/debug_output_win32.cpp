/*
 * Runs the session in a child process under a debugger, so that a report comes back even when the
 * child dies. The child is told to write its report to a temporary file; the parent reads it,
 * deletes it and adds the debug strings it caught. A child that exits with the bad-input status
 * yields no report at all.
 */
#include <windows.h>

#include <cstdio>
#include <fstream>

#include "tools/debugger_session/debugger_session.h"
#include "tools/zgxhost/debug_output.h"
#include "tools/zgxhost/input_error.h"

namespace tolm::zgxhost {
namespace {

constexpr unsigned long kBadInputStatus = 2;

std::string Quoted(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return quoted + "\"";
}

// The zero makes Windows pick a unique name and create the empty file, which reserves it. If
// either call fails, the name is relative to the current directory.
std::string TemporaryReportPath() {
    char folder[MAX_PATH];
    char path[MAX_PATH];
    if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "zgx", 0, path) == 0) return "zgxhost-report.json";
    return path;
}

Report ReadReport(const std::string& path, unsigned long exitCode) {
    std::ifstream file(path);
    // With exceptions turned off, an empty or cut-off file parses to a discarded value and so
    // falls through to the substitute report.
    Report report = Report::parse(file, nullptr, false);
    if (!report.is_discarded() && report.contains("checks")) return report;
    // The session died before it could report: most likely the module crashed it.
    char detail[64];
    std::snprintf(detail, sizeof detail, "exit code 0x%08lx", exitCode);
    return {{"module", "?"}, {"checks", {{{"name", "the session ran to its end"}, {"held", false}, {"detail", detail}}}}};
}

}  // namespace

std::optional<Report> RunWatchingDebugOutput(const SessionOptions& options, const std::string& program,
                                                     const std::vector<std::string>& arguments) {
    const std::string reportPath = TemporaryReportPath();
    std::string commandLine = Quoted(program) + " --report-file " + Quoted(reportPath);
    for (const std::string& argument : arguments) commandLine += " " + Quoted(argument);
    std::fflush(stdout);
    const tools::DebuggedRun run = tools::RunUnderDebugger(commandLine);
    if (!run.started) {
        throw InputError("cannot start the session process '" + program + "' (Windows error " +
                         std::to_string(GetLastError()) + ")");
    }
    if (run.exitCode == kBadInputStatus) {
        DeleteFileA(reportPath.c_str());
        return std::nullopt;
    }
    Report report = ReadReport(reportPath, run.exitCode);
    DeleteFileA(reportPath.c_str());
    // Also replaces the "?" of a substitute report.
    report["module"] = options.modulePath;
    report["debuggerOutput"] = run.debugStrings;
    return report;
}

}  // namespace tolm::zgxhost
