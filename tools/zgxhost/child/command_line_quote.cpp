#include "tools/zgxhost/child/command_line_quote.h"

namespace tolm::zgxhost {

std::string QuotedArgument(const std::string& argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote would escape it, so each is doubled, and the quote escaped.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The same for the closing quote.
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

}  // namespace tolm::zgxhost
