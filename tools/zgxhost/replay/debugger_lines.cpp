/*
 * Cuts the output at newlines and drops only lines with the tracer's whole form, so a module's
 * line that merely shares its prefix stays.
 */
#include "tools/zgxhost/replay/debugger_lines.h"

namespace tolm::zgxhost {
namespace {

// "Tolm.dll: #N " then the words that the tracing build puts before a slot.
bool IsTracedCallLine(std::string_view line) {
    constexpr std::string_view kStart = "Tolm.dll: #";
    if (!line.starts_with(kStart)) return false;
    std::size_t at = kStart.size();
    const std::size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    // At least one digit must follow the "#".
    if (at == digits) return false;
    const std::string_view rest = line.substr(at);
    return rest.starts_with(" driver slot ") || rest.starts_with(" object ") ||
           rest.starts_with(" ZGX_CreateDriver(") || rest.starts_with(" ZGX_DeleteDriver(");
}

}  // namespace

std::vector<std::string> ModuleDebuggerLines(std::string_view output) {
    std::vector<std::string> lines;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        // "a\n" gives one line and "a\n\n" two, the second empty; a last line without a newline is
        // kept as well.
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        if (!IsTracedCallLine(line)) lines.emplace_back(line);
    }
    return lines;
}

}  // namespace tolm::zgxhost
