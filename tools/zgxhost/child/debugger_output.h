#pragma once
// The module's debugger output as the report keeps it: the first kKeptDebuggerTexts texts,
// then one line that counts the rest, so that a module that writes without end costs neither
// memory nor time.
#include <cstddef>
#include <string>
#include <vector>

#include "tools/zgxhost/report/document.h"

namespace tolm::zgxhost {

constexpr std::size_t kKeptDebuggerTexts = 1000;

class KeptDebuggerOutput {
public:
    void Add(std::string text);
    // `later`'s texts after these ones, its uncounted rest counted here too.
    void Append(const KeptDebuggerOutput& later);
    // The texts kept, and the count of those that were not.
    std::vector<std::string> Texts() const;

    // How the session process hands the record to its parent.
    Report Document() const;
    // Throws ToolError for a document that Document did not make.
    static KeptDebuggerOutput FromDocument(const Report& document);

private:
    std::vector<std::string> texts_;
    unsigned long long dropped_ = 0;
};

}  // namespace tolm::zgxhost
