/*
 * Collects rows and measures them only when printing, so one wide cell widens its column in every
 * row; widths count characters, so padding is not thrown off by multi-byte text.
 */
#include "tools/zgxhost/report/text_table.h"

#include <algorithm>

namespace tolm::zgxhost {

std::size_t DisplayWidth(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
    // as one.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TextTable::TextTable(std::vector<Align> columns, std::string gap)
    : columns_(std::move(columns)), gap_(std::move(gap)) {}

void TextTable::Add(std::vector<std::string> row) {
    // Cells beyond the declared columns are dropped, since Print indexes widths and alignments by
    // cell.
    row.resize(std::min(row.size(), columns_.size()));
    rows_.push_back(std::move(row));
}

void TextTable::Print(std::FILE* out, const std::string& indent) const {
    std::vector<std::size_t> widths(columns_.size(), 0);
    for (const auto& row : rows_) {
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }
    for (const auto& row : rows_) {
        std::string line = indent;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string padding(widths[i] - DisplayWidth(row[i]), ' ');
            if (i > 0) line += gap_;
            line += columns_[i] == Align::Right ? padding + row[i] : row[i] + padding;
        }
        // For a line of spaces only, npos + 1 wraps to 0 and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", line.c_str());
    }
}

}  // namespace tolm::zgxhost
