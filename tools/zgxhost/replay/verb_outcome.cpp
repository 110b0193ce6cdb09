/*
 * Gives a verb a single way out: RunVerb runs the body, turns a std::exception into an exit status
 * and a message, and reports them in the JSON document or on the error stream. A body that reads
 * through ReadNamedRecording throws VerbInputError for bad input, whose offset RunVerb passes on
 * as byteOffset.
 */
#include "tools/zgxhost/replay/verb_outcome.h"

#include <cstdio>
#include <new>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/recording_file.h"

namespace tolm::zgxhost {

Recording ReadNamedRecording(const std::string& path) {
    try {
        return ReadRecordingFile(path);
    } catch (const MalformedRecording& error) {
        throw VerbInputError("recording '" + path + "': " + error.what(), error.Offset());
    } catch (const InputError& error) {
        throw VerbInputError(error.what(), std::nullopt);
    }
}

Report VerbDocument(const std::string& verb) {
    return {{"schemaVersion", 1}, {"tool", {{"name", "zgxhost " + verb}, {"version", TOLM_VERSION}}}};
}

void PrintVerbDocument(const Report& document) {
    // Invalid UTF-8 is replaced, because dump would otherwise throw, and RunVerb calls this
    // outside its try block.
    std::printf("%s\n", document.dump(2, ' ', false, Report::error_handler_t::replace).c_str());
}

int RunVerb(bool json, Report& document, const std::function<int()>& body) {
    int status = kChecksHeld;
    std::string message;
    std::optional<std::uint64_t> offset;
    try {
        status = body();
    } catch (const VerbInputError& error) {
        status = kBadInput;
        message = error.what();
        offset = error.Offset();
    } catch (const InputError& error) {
        status = kBadInput;
        message = error.what();
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would catch it too and lose this
        // message.
        status = kToolFailed;
        message = "zgxhost ran out of memory; a 32-bit process has at most 4 GB";
    } catch (const std::exception& error) {
        status = kToolFailed;
        message = error.what();
    }
    // Set on success as well, with a null error, so both keys are in each document that RunVerb
    // prints.
    document["status"] = status;
    document["error"] = message.empty() ? Report(nullptr)
                                        : Report({{"message", message},
                                                  {"byteOffset", offset ? Report(*offset) : Report(nullptr)}});
    if (json) {
        PrintVerbDocument(document);
    } else if (!message.empty()) {
        std::fprintf(stderr, "zgxhost: error: %s\n", message.c_str());
    }
    return status;
}

}  // namespace tolm::zgxhost
