/*
 * Opens the outcome file on construction and finishes it on destruction; a failed open or append
 * becomes a ToolError that names the path, with the reason where Create gives one.
 */
#include "tools/zgxhost/replay/outcome_writer.h"

#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {

OutcomeWriter::OutcomeWriter(const std::string& path) : path_(path) {
    const char* why = "";
    if (!file_.Create(path.c_str(), why)) {
        throw ToolError("cannot write the replay's outcome file '" + path + "'" +
                        (*why ? std::string(": ") + why : ""));
    }
}

OutcomeWriter::~OutcomeWriter() { file_.Finish(); }

void OutcomeWriter::Failed() const { throw ToolError("cannot write the replay's outcome file '" + path_ + "'"); }

}  // namespace tolm::zgxhost
