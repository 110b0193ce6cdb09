#include "tools/zgxhost/mesh/obj_text.h"

#include <cstring>

#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {
namespace {

// Large enough that a read costs little against parsing it; a longer line makes it grow.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string_view MemoryObjText::NextLines() {
    if (done_) return {};
    done_ = true;
    return text_;
}

FileObjText::FileObjText(const std::string& path) : file_(path, "mesh file"), buffer_(kPieceBytes) {
    char start[3] = {};
    std::size_t got = 0;
    while (got < sizeof start) {
        const std::size_t more = file_.Read(start + got, sizeof start - got);
        if (more == 0) break;
        got += more;
    }
    const std::string_view mark(start, got);
    if (StartsWith(mark, "\xFF\xFE") || StartsWith(mark, "\xFE\xFF")) {
        file_.Rewind();
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(file_.Size()));
        while (const std::size_t more = file_.Read(buffer_.data(), buffer_.size())) bytes.append(buffer_.data(), more);
        decodedText_ = DecodeText(std::move(bytes));
        decoded_ = std::make_unique<MemoryObjText>(decodedText_);
        buffer_ = {};
        return;
    }
    markLength_ = StartsWith(mark, "\xEF\xBB\xBF") ? 3 : 0;
    Rewind();
}

void FileObjText::Rewind() {
    if (decoded_) return decoded_->Rewind();
    file_.Rewind();
    begin_ = end_ = 0;
    atEnd_ = false;
    std::size_t skipped = 0;
    while (skipped < markLength_) skipped += file_.Read(buffer_.data(), markLength_ - skipped);
}

void FileObjText::Fill() {
    // Keep what was not handed out at the front, and read behind it.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (end_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
    const std::size_t got = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) atEnd_ = true;
    end_ += got;
}

std::string_view FileObjText::NextLines() {
    if (decoded_) return decoded_->NextLines();
    for (;;) {
        if (atEnd_) {
            const std::string_view rest(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            return rest;
        }
        Fill();
        if (atEnd_) continue;
        // Cut after the last line end; a CR last of all may be the first half of a CR LF.
        std::size_t cut = end_;
        while (cut > 0 && buffer_[cut - 1] != '\n' && buffer_[cut - 1] != '\r') --cut;
        if (cut == end_ && buffer_[cut - 1] == '\r') {
            --cut;
            while (cut > 0 && buffer_[cut - 1] != '\n' && buffer_[cut - 1] != '\r') --cut;
        }
        if (cut == 0) continue;  // no whole line yet: read more
        const std::string_view piece(buffer_.data(), cut);
        begin_ = cut;
        return piece;
    }
}

}  // namespace tolm::zgxhost
