#pragma once
// Where the OBJ reader's text comes from: a text in memory, or a file read in pieces, so that
// a mesh file of gigabytes is never held whole. Each piece holds whole lines, each with its
// line end (LF, CR LF or a lone CR), but for the file's last line, which may have none.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zgxhost/system/file_bytes.h"

namespace tolm::zgxhost {

class ObjText {
public:
    virtual ~ObjText() = default;
    // The next piece of whole lines, in UTF-8; empty at the end. Valid until the next call.
    virtual std::string_view NextLines() = 0;
    // Back to the text's first line.
    virtual void Rewind() = 0;
    // The text's size in bytes, or near it (a file's size before decoding).
    virtual std::uint64_t Bytes() const = 0;
};

class MemoryObjText : public ObjText {
public:
    explicit MemoryObjText(std::string_view text) : text_(text) {}
    std::string_view NextLines() override;
    void Rewind() override { done_ = false; }
    std::uint64_t Bytes() const override { return text_.size(); }

private:
    std::string_view text_;
    bool done_ = false;
};

// A mesh file in UTF-8, with or without a byte-order mark, read a piece at a time; a file in
// UTF-16 (with its mark) is decoded whole, as the reader takes UTF-8.
class FileObjText : public ObjText {
public:
    // Throws InputError as RegularFile does.
    explicit FileObjText(const std::string& path);
    std::string_view NextLines() override;
    void Rewind() override;
    std::uint64_t Bytes() const override { return file_.Size(); }

private:
    void Fill();

    RegularFile file_;
    std::string decodedText_;                 // the whole text of a UTF-16 file, as UTF-8
    std::unique_ptr<MemoryObjText> decoded_;  // reading it
    std::size_t markLength_ = 0;              // the UTF-8 byte-order mark's, skipped
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;  // the bytes read and not yet handed out
    bool atEnd_ = false;
};

}  // namespace tolm::zgxhost
