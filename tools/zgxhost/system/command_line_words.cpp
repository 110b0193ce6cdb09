/*
 * Splits a command line in one pass, with a single index that moves forward over the text. The
 * program's name is taken first by its own simpler rule, then each turn of the outer loop skips
 * blanks and builds one argument. An empty line still gives one word, an empty name.
 */
#include "tools/zgxhost/system/command_line_words.h"

namespace tolm::zgxhost {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> CommandLineWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    std::string program;
    if (at < line.size() && line[at] == '"') {
        const std::size_t close = line.find('"', at + 1);
        program = line.substr(at + 1, close == std::string_view::npos ? std::string_view::npos : close - at - 1);
        at = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        while (at < line.size() && !IsBlank(line[at])) program += line[at++];
    }
    words.push_back(std::move(program));
    for (;;) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size()) return words;
        std::string word;
        bool quoted = false;
        while (at < line.size() && (quoted || !IsBlank(line[at]))) {
            if (line[at] == '\\') {
                // The whole run is counted first, because its meaning depends on what follows.
                // Before a quote, three backslashes give one and a plain quote; two give one and
                // leave the quote to open or close a part on the next turn.
                std::size_t backslashes = 0;
                while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
                const bool beforeQuote = at < line.size() && line[at] == '"';
                word.append(beforeQuote ? backslashes / 2 : backslashes, '\\');
                if (beforeQuote && backslashes % 2 == 1) word += line[at++];
            } else if (line[at] == '"') {
                if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                    word += '"';
                    at += 2;
                    quoted = false;
                } else {
                    quoted = !quoted;
                    ++at;
                }
            } else {
                word += line[at++];
            }
        }
        // Pushed even when empty, so that "" stays an argument; an unclosed quote runs to the
        // line's end.
        words.push_back(std::move(word));
    }
}

}  // namespace tolm::zgxhost
