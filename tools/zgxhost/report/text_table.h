#pragma once
// Columns of text, each as wide as its widest cell, with no spaces at the ends of lines.
#include <cstdio>
#include <string>
#include <vector>

namespace tolm::zgxhost {

class TextTable {
public:
    enum class Align { Left, Right };

    // `gap` goes between columns.
    explicit TextTable(std::vector<Align> columns, std::string gap = "  ");
    // A row with fewer cells than columns ends early.
    void Add(std::vector<std::string> row);
    void Print(std::FILE* out, const std::string& indent) const;

private:
    std::vector<Align> columns_;
    std::string gap_;
    std::vector<std::vector<std::string>> rows_;
};

// Characters, not bytes, of UTF-8 text: names in a report may be non-ASCII.
std::size_t DisplayWidth(const std::string& text);

}  // namespace tolm::zgxhost
