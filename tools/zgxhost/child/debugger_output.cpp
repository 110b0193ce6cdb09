/*
 * Keeps a bounded number of debugger output texts, counts the rest, and carries both between
 * processes as a JSON document. Document and FromDocument are each other's inverse, and the byte
 * conversions below them let texts in any code page survive the trip. Texts and WithDebuggerOutput
 * then put the result into a report.
 */
#include "tools/zgxhost/child/debugger_output.h"

#include "tools/zgxhost/child/session_process.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

// A text is bytes, in whatever code page the module wrote; JSON holds only UTF-8. Each byte
// travels as the character of that number, so that the parent gets the very bytes back.
std::string BytesAsCharacters(const std::string& bytes) {
    std::string characters;
    for (const char c : bytes) {
        // char may be signed, so the comparison with 0x80 needs the unsigned value. Byte 0xE9
        // becomes the pair 0xC3 0xA9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            characters += c;
        } else {
            characters += static_cast<char>(0xc0 | byte >> 6);
            characters += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return characters;
}

std::string BytesFromCharacters(const std::string& characters) {
    std::string bytes;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const auto lead = static_cast<unsigned char>(characters[i]);
        if (lead < 0x80) {
            bytes += characters[i];
        } else if ((lead & 0xfe) == 0xc2 && i + 1 < characters.size()) {
            // Only the leads 0xC2 and 0xC3 encode 0x80 to 0xFF: 0xC3 0xA9 gives 0xC0 | 0x29, which
            // is 0xE9 again.
            bytes += static_cast<char>((lead & 0x03) << 6 | (static_cast<unsigned char>(characters[++i]) & 0x3f));
        } else {
            throw ToolError("a debugger output text holds a character beyond one byte");
        }
    }
    return bytes;
}

}  // namespace

void KeptDebuggerOutput::Add(std::string text) {
    if (texts_.size() < kKeptDebuggerTexts) {
        texts_.push_back(std::move(text));
    } else {
        ++dropped_;
    }
}

void KeptDebuggerOutput::Append(const KeptDebuggerOutput& later) {
    for (const std::string& text : later.texts_) Add(text);
    // Add has already counted the texts that no longer fitted; this adds those that later itself
    // had dropped. With a limit of 100, 90 texts plus 30 kept and 5 dropped make 100 kept and 25
    // dropped.
    dropped_ += later.dropped_;
}

Report KeptDebuggerOutput::Document() const {
    Report texts = Report::array();
    for (const std::string& text : texts_) texts.push_back(BytesAsCharacters(text));
    return {{"texts", texts}, {"notKept", dropped_}};
}

KeptDebuggerOutput KeptDebuggerOutput::FromDocument(const Report& document) {
    try {
        KeptDebuggerOutput output;
        for (const Report& text : document.at("texts")) output.Add(BytesFromCharacters(text.get<std::string>()));
        // Added, not assigned, because Add may have counted some texts of the document as dropped.
        output.dropped_ += document.at("notKept").get<unsigned long long>();
        return output;
    } catch (const std::exception& error) {
        throw ToolError(std::string("the session's debugger output is damaged: ") + error.what());
    }
}

std::vector<std::string> KeptDebuggerOutput::Texts() const {
    std::vector<std::string> texts = texts_;
    if (dropped_ > 0) {
        texts.push_back("zgxhost: " + std::to_string(dropped_) + " more debugger output texts not kept (the first " +
                        std::to_string(kKeptDebuggerTexts) + " are above)\n");
    }
    return texts;
}

Report WithDebuggerOutput(const Report& report, const std::vector<std::string>& texts) {
    Report ordered;
    for (const auto& [key, value] : report.items()) {
        // The report is rebuilt key by key to place the texts just before "checks"; a report
        // without that key gains nothing.
        if (key == "checks") ordered["debuggerOutput"] = texts;
        ordered[key] = value;
    }
    return ordered;
}

}  // namespace tolm::zgxhost
