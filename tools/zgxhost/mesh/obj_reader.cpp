#include "tools/zgxhost/mesh/obj_reader.h"

#include <emmintrin.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/text/number_text.h"
#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {
namespace {

// The file's lines, ended by LF, CR LF or a lone CR, numbered from 1 across the pieces of text.
class Lines {
public:
    void Start(std::string_view piece) {
        rest_ = piece;
        // The next LF and the next CR, each searched for again only once passed: a file with
        // no CR at all (the most) costs one search a piece for it, and one with only CRs the same
        // for LF, never a search through the rest of the piece for each line.
        nextLf_ = Find('\n');
        nextCr_ = Find('\r');
    }

    bool Next(std::string_view& line) {
        if (rest_.empty()) return false;
        ++number_;
        const std::size_t end = std::min(nextLf_, nextCr_);
        if (end == kNone) {
            line = rest_;
            rest_ = {};
            return true;
        }
        line = rest_.substr(0, end);
        const bool crlf = end == nextCr_ && nextLf_ == end + 1;
        const std::size_t used = end + (crlf ? 2 : 1);
        rest_.remove_prefix(used);
        nextLf_ = nextLf_ == kNone ? kNone : nextLf_ < used ? Find('\n') : nextLf_ - used;
        nextCr_ = nextCr_ == kNone ? kNone : nextCr_ < used ? Find('\r') : nextCr_ - used;
        return true;
    }
    std::uint32_t Number() const { return number_; }

private:
    static constexpr std::size_t kNone = std::string_view::npos;

    // memchr, many times faster than a search for either of two characters.
    std::size_t Find(char c) const {
        const auto* found = static_cast<const char*>(std::memchr(rest_.data(), c, rest_.size()));
        return found == nullptr ? kNone : static_cast<std::size_t>(found - rest_.data());
    }

    std::string_view rest_;
    std::size_t nextLf_ = kNone, nextCr_ = kNone;  // in rest_
    std::uint32_t number_ = 0;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The statement's words; a word that starts with '#' begins a comment that ends the line.
class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}

    bool Next(std::string_view& word) {
        std::size_t start = 0;
        while (start < rest_.size() && IsSpace(rest_[start])) ++start;
        if (start == rest_.size() || rest_[start] == '#') return false;
        std::size_t end = start;
        while (end < rest_.size() && !IsSpace(rest_[end])) ++end;
        word = rest_.substr(start, end - start);
        rest_.remove_prefix(end);
        return true;
    }

private:
    std::string_view rest_;
};

std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Whether the line holds a control character but the spaces (a line holds no CR or LF), or DEL:
// sixteen bytes at a time, as every byte of the file is looked at.
bool HoldsControlBytes(std::string_view line) {
    const char* at = line.data();
    const char* const end = at + line.size();
    const __m128i lastControl = _mm_set1_epi8(0x1F), firstSpace = _mm_set1_epi8(0x09);
    const __m128i spaces = _mm_set1_epi8(0x0D - 0x09), del = _mm_set1_epi8(0x7F);
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
        const __m128i fromSpace = _mm_sub_epi8(bytes, firstSpace);
        const __m128i space = _mm_cmpeq_epi8(_mm_min_epu8(fromSpace, spaces), fromSpace);
        const __m128i bad = _mm_or_si128(_mm_andnot_si128(space, control), _mm_cmpeq_epi8(bytes, del));
        if (_mm_movemask_epi8(bad) != 0) return true;
    }
    bool bad = false;
    for (; at < end; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        bad |= (byte < 0x20 && (byte < 0x09 || byte > 0x0D)) || byte == 0x7F;
    }
    return bad;
}

// From this size on, a file's vertices are counted before they are read.
constexpr std::uint64_t kCountedFirst = std::uint64_t{256} << 20;

bool IsFace(std::string_view keyword) { return keyword == "f" || keyword == "fo"; }

class Reader {
public:
    Reader(ObjText& text, const std::string& shownName, ObjSink& sink)
        : text_(text), shownName_(shownName), sink_(sink) {}

    void Read() {
        ReadVertices();
        text_.Rewind();
        ReadFaces();
    }

private:
    [[noreturn]] void Fail(std::uint32_t line, const std::string& what) const {
        throw InputError("mesh file '" + shownName_ + "', line " + std::to_string(line) + ": " + what);
    }

    void CheckIsText(std::string_view line, std::uint32_t number) const {
        if (!HoldsControlBytes(line)) return;
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && !IsSpace(c)) || byte == 0x7F) {
                char shown[8];
                std::snprintf(shown, sizeof shown, "0x%02X", byte);
                throw InputError("mesh file '" + shownName_ + "' is not text: line " + std::to_string(number) +
                                 " holds the byte " + shown +
                                 "; give an OBJ file, text in UTF-8 or in UTF-16 with a byte-order mark");
            }
        }
    }

    float Coordinate(std::string_view word, std::uint32_t line) const {
        float value = 0;
        const std::string failure = ReadFloat(word, value);
        if (!failure.empty()) Fail(line, "coordinate " + failure);
        return value;
    }

    // The lines that start with a `v`, counted quickly; a hint, as a vertex line may start with spaces.
    std::size_t VertexLinesAbout() {
        std::size_t count = 0;
        Lines lines;
        std::string_view line;
        for (std::string_view piece; !(piece = text_.NextLines()).empty();) {
            lines.Start(piece);
            while (lines.Next(line)) count += line.size() > 1 && line[0] == 'v' && IsSpace(line[1]);
        }
        text_.Rewind();
        return count;
    }

    void ReadVertices() {
        Lines lines;
        std::string_view line, word;
        std::vector<Position> positions;
        // In a file of gigabytes a list grown by doubling leaves holes in a 32-bit address space
        // that the lists to come, and the module's block, cannot use: the vertices are counted first.
        if (text_.Bytes() >= kCountedFirst) positions.reserve(VertexLinesAbout());
        FaceCounts total;
        sections_.assign(1, FaceCounts{});
        for (std::string_view piece; !(piece = text_.NextLines()).empty();) {
            lines.Start(piece);
            while (lines.Next(line)) {
                CheckIsText(line, lines.Number());
                Words words(line);
                if (!words.Next(word)) continue;
                if (word == "v") {
                    Position position{};
                    int count = 0;
                    for (; count < 3 && words.Next(word); ++count) position[count] = Coordinate(word, lines.Number());
                    if (count < 3) {
                        Fail(lines.Number(), "a vertex needs 3 coordinates, this one has " + std::to_string(count));
                    }
                    positions.push_back(position);
                } else if (IsFace(word)) {
                    FaceCounts& section = sections_.back();
                    ++section.faces;
                    while (words.Next(word)) ++section.corners;
                } else if (word == "g" || word == "o") {
                    sections_.emplace_back();
                } else if (word == "l") {
                    ++lineElements_;
                } else if (word == "p") {
                    ++pointElements_;
                }
            }
        }
        for (const FaceCounts& section : sections_) {
            total.faces += section.faces;
            total.corners += section.corners;
        }
        if (total.faces == 0) {
            throw InputError("mesh file '" + shownName_ + "' has no faces: it holds " +
                             Counted(positions.size(), "vertex", "vertices") + ", " +
                             Counted(lineElements_, "line", "lines") + " and " +
                             Counted(pointElements_, "point", "points") + "; give a file with at least one 'f' line");
        }
        vertexTotal_ = static_cast<std::int64_t>(positions.size());
        // The list grew by doubling: give back what it did not fill before the faces come.
        positions.shrink_to_fit();
        sink_.Positions(std::move(positions), total);
    }

    // True when `text` is a whole number; one too large for 64 bits gives the largest of its sign.
    bool WholeNumber(std::string_view text, std::int64_t& value) const {
        // Up to nine digits, the indices of all but the largest files, add up in 32 bits.
        if (!text.empty() && text.size() <= 9) {
            std::uint32_t sum = 0;
            bool digitsOnly = true;
            for (const char c : text) {
                const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(c) - '0');
                digitsOnly &= digit < 10;
                sum = sum * 10 + digit;
            }
            if (digitsOnly) {
                value = sum;
                return true;
            }
        }
        const std::string_view digits = WithoutPlus(text);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc::result_out_of_range) {
            value =
                digits[0] == '-' ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
            return end == digits.data() + digits.size();
        }
        return error == std::errc{} && end == digits.data() + digits.size();
    }

    static std::string Named(const char* what, std::string_view text, std::string_view corner) {
        std::string named = std::string(what) + " " + Quoted(text);
        if (text != corner) named += " (in corner " + Quoted(corner) + ")";
        return named;
    }

    std::uint32_t VertexNumber(std::string_view text, std::string_view corner, std::uint32_t line) const {
        std::int64_t index = 0;
        if (text.empty()) Fail(line, "corner " + Quoted(corner) + " has no vertex index");
        if (!WholeNumber(text, index)) Fail(line, Named("vertex index", text, corner) + " is not a whole number");
        if (index == 0) {
            Fail(line, Named("vertex index", text, corner) +
                           " is not a vertex: vertices are numbered from 1, and negative indices count back "
                           "from the last vertex before the face");
        }
        if (index > vertexTotal_) {
            Fail(line, Named("vertex index", text, corner) + " is out of range: the file has " +
                           Counted(vertexTotal_, "vertex", "vertices"));
        }
        if (index < 0 && index < -verticesSoFar_) {
            Fail(line, Named("vertex index", text, corner) + " is out of range: " +
                           Counted(verticesSoFar_, "vertex comes", "vertices come") + " before this line");
        }
        return static_cast<std::uint32_t>(index > 0 ? index - 1 : verticesSoFar_ + index);
    }

    // Texture coordinate and normal indices are not used, only checked for their form.
    void CheckOtherIndex(const char* what, std::string_view text, std::string_view corner, std::uint32_t line) const {
        std::int64_t index = 0;
        if (text.empty()) return;
        if (!WholeNumber(text, index)) Fail(line, Named(what, text, corner) + " is not a whole number");
        if (index == 0) Fail(line, Named(what, text, corner) + " is 0: indices are numbered from 1");
    }

    void ReadFace(Words& words, std::uint32_t line) {
        corners_.clear();
        std::string_view corner;
        while (words.Next(corner)) {
            std::string_view parts[3];
            std::string_view rest = corner;
            int partCount = 0;
            for (;;) {
                const std::size_t slash = rest.find('/');
                if (partCount == 3) Fail(line, "corner " + Quoted(corner) + " is not v, v/vt, v//vn or v/vt/vn");
                parts[partCount++] = rest.substr(0, slash);
                if (slash == std::string_view::npos) break;
                rest.remove_prefix(slash + 1);
            }
            corners_.push_back(VertexNumber(parts[0], corner, line));
            CheckOtherIndex("texture coordinate index", parts[1], corner, line);
            CheckOtherIndex("normal index", parts[2], corner, line);
        }
        if (corners_.size() < 3) {
            Fail(line, "a face needs at least 3 corners, this one has " + std::to_string(corners_.size()));
        }
        sink_.Face(corners_, line);
    }

    void ReadFaces() {
        std::size_t section = 0;
        if (sections_[0].faces > 0) sink_.StartGroup({}, sections_[0]);
        Lines lines;
        std::string_view line, word;
        for (std::string_view piece; !(piece = text_.NextLines()).empty();) {
            lines.Start(piece);
            while (lines.Next(line)) {
                Words words(line);
                if (!words.Next(word)) continue;
                if (word == "v") {
                    ++verticesSoFar_;
                } else if (IsFace(word)) {
                    ReadFace(words, lines.Number());
                } else if (word == "g" || word == "o") {
                    // Several names on a `g` line make one group, named by all of them.
                    std::string name;
                    while (words.Next(word)) name += (name.empty() ? "" : " ") + std::string(word);
                    if (sections_[++section].faces > 0) sink_.StartGroup(ValidUtf8(name), sections_[section]);
                }
            }
        }
    }

    ObjText& text_;
    const std::string& shownName_;
    ObjSink& sink_;
    std::vector<FaceCounts> sections_;  // what the faces of each `g` or `o` section hold, the first before any
    std::vector<std::uint32_t> corners_;
    std::int64_t vertexTotal_ = 0, verticesSoFar_ = 0;
    std::uint64_t lineElements_ = 0, pointElements_ = 0;
};

// Gathers the whole file.
class FileSink : public ObjSink {
public:
    void Positions(std::vector<Position> positions, const FaceCounts&) override {
        file.positions = std::move(positions);
    }
    void StartGroup(std::string name, const FaceCounts&) override { file.groups.push_back({std::move(name), {}}); }
    void Face(std::span<const std::uint32_t> corners, std::uint32_t line) override {
        ObjFaces& faces = file.groups.back().faces;
        faces.corners.insert(faces.corners.end(), corners.begin(), corners.end());
        faces.cornerCounts.push_back(static_cast<std::uint32_t>(corners.size()));
        faces.lines.push_back(line);
    }

    ObjFile file;
};

}  // namespace

void ReadObj(ObjText& text, const std::string& shownName, ObjSink& sink) { Reader(text, shownName, sink).Read(); }

ObjFile ReadObj(ObjText& text, const std::string& shownName) {
    FileSink sink;
    ReadObj(text, shownName, sink);
    return std::move(sink.file);
}

ObjFile ReadObj(std::string_view text, const std::string& shownName) {
    MemoryObjText source(text);
    return ReadObj(source, shownName);
}

}  // namespace tolm::zgxhost
