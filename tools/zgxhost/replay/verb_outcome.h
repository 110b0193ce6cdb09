#pragma once
// How info and diff end: what they print, or an error as text or as their one JSON document,
// with the exit status that says whose fault it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/report/document.h"

namespace tolm::zgxhost {

// A bad input, with the byte offset of a malformed recording.
class VerbInputError : public std::runtime_error {
public:
    VerbInputError(const std::string& message, std::optional<std::uint64_t> offset)
        : std::runtime_error(message), offset_(offset) {}
    std::optional<std::uint64_t> Offset() const { return offset_; }

private:
    std::optional<std::uint64_t> offset_;
};

// The recording at `path`; throws VerbInputError naming it for one that cannot be read or is
// malformed.
Recording ReadNamedRecording(const std::string& path);

// {"schemaVersion": 1, "tool": {"name": "zgxhost VERB", "version": ...}}: the start of each
// verb's document.
Report VerbDocument(const std::string& verb);

// Runs `body`, which prints its outcome (into `document` with --json) and returns the exit
// status; an error becomes status 2 or 4 with its message on the error stream, or in the
// document's "error" with --json. The document is printed, on every exit, with --json.
int RunVerb(bool json, Report& document, const std::function<int()>& body);

// One JSON document on the standard output.
void PrintVerbDocument(const Report& document);

}  // namespace tolm::zgxhost
