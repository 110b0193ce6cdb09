/*
 * Parses OBJ text in two passes over the same characters. The first checks that every line is
 * text, stores all vertex positions and counts the faces; the second resolves the faces' corners
 * and gathers them into groups. The order matters: a positive index may name a vertex that comes
 * after the face, so the file's total must be known, while a negative one counts back from a
 * running count that the second pass keeps. The first bad input throws InputError, so no partial
 * result is returned.
 */
#include "tools/zgxhost/mesh/obj_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {
namespace {

// The file's lines, ended by LF, CR LF or a lone CR, numbered from 1.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}

    bool Next(std::string_view& line) {
        if (rest_.empty()) return false;
        const std::size_t end = rest_.find_first_of("\r\n");
        line = rest_.substr(0, end);
        ++number_;
        if (end == std::string_view::npos) {
            rest_ = {};
        } else {
            const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
            rest_.remove_prefix(end + (crlf ? 2 : 1));
        }
        return true;
    }
    std::uint32_t Number() const { return number_; }

private:
    std::string_view rest_;
    std::uint32_t number_ = 0;
};

// Also decides which control characters CheckIsText lets through, so a character added here is
// both a separator and accepted as text.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The statement's words; a word that starts with '#' begins a comment that ends the line.
class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}

    bool Next(std::string_view& word) {
        std::size_t start = 0;
        while (start < rest_.size() && IsSpace(rest_[start])) ++start;
        // The rest is left as it is, so further calls keep returning false. A '#' inside a word,
        // as in "a#b", stays part of it.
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

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    // The cut counts bytes and may split a multi-byte character, so ValidUtf8 runs on the piece
    // after the cut.
    if (text.size() > kShown) return "'" + ValidUtf8(text.substr(0, kShown)) + "...'";
    return "'" + ValidUtf8(text) + "'";
}

// Skips a leading '+', which OBJ writers use and std::from_chars does not take.
std::string_view WithoutPlus(std::string_view text) {
    // "+-5" keeps its plus and is refused; with the plus removed it would pass as -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

// Good for one Read: the counters are not reset and the result is moved out. The text and the name
// are held by reference and must outlive the reader.
class Reader {
public:
    Reader(std::string_view text, const std::string& shownName) : text_(text), shownName_(shownName) {}

    ObjFile Read() {
        ReadVertices();
        ReadFaces();
        return std::move(file_);
    }

private:
    [[noreturn]] void Fail(std::uint32_t line, const std::string& what) const {
        throw InputError("mesh file '" + shownName_ + "', line " + std::to_string(line) + ": " + what);
    }

    void CheckIsText(std::string_view line, std::uint32_t number) const {
        for (const char c : line) {
            // Where char is signed, the bytes of non-ASCII UTF-8 characters are negative and would
            // pass for control characters without this cast.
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
        const std::string_view digits = WithoutPlus(word);
        float value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole word must be used up: "1.5x" stops at the x and is refused. This comes before
        // the range check, so "1e999x" is reported as not a number.
        if (end != digits.data() + digits.size() || error == std::errc::invalid_argument) {
            Fail(line, "coordinate " + Quoted(word) + " is not a number");
        }
        if (error == std::errc::result_out_of_range) {
            // Too large, or so small that it rounds to zero, which is no error.
            const double wide = std::strtod(std::string(digits).c_str(), nullptr);
            // from_chars leaves `value` unset for both cases, so the wider result tells them
            // apart: 1e39 fails here, 1e-50 passes and becomes 0.
            if (!(std::fabs(wide) <= std::numeric_limits<float>::max())) {
                Fail(line, "coordinate " + Quoted(word) + " is too large for a 32-bit float (at most 3.4e38)");
            }
            value = static_cast<float>(wide);
        }
        // from_chars accepts "inf" and "nan" as numbers, so they get this far without an error.
        if (!std::isfinite(value)) Fail(line, "coordinate " + Quoted(word) + " is not a finite number");
        return value;
    }

    void ReadVertices() {
        Lines lines(text_);
        std::string_view line, word;
        while (lines.Next(line)) {
            CheckIsText(line, lines.Number());
            Words words(line);
            if (!words.Next(word)) continue;
            if (word == "f") {
                ++faceLines_;
            } else if (word == "l") {
                ++lineElements_;
            } else if (word == "p") {
                ++pointElements_;
            } else if (word == "v") {
                Position position{};
                int count = 0;
                // Words after the third coordinate are not read, so "v 1 2 3 0.5" gives (1, 2, 3).
                for (; count < 3 && words.Next(word); ++count) position[count] = Coordinate(word, lines.Number());
                if (count < 3) {
                    Fail(lines.Number(), "a vertex needs 3 coordinates, this one has " + std::to_string(count));
                }
                file_.positions.push_back(position);
            }
        }
        if (faceLines_ == 0) {
            throw InputError("mesh file '" + shownName_ + "' has no faces: it holds " +
                             Counted(file_.positions.size(), "vertex", "vertices") + ", " +
                             Counted(lineElements_, "line", "lines") + " and " +
                             Counted(pointElements_, "point", "points") + "; give a file with at least one 'f' line");
        }
    }

    // True when `text` is a whole number; one too large for 64 bits gives the largest of its sign.
    bool WholeNumber(std::string_view text, std::int64_t& value) const {
        const std::string_view digits = WithoutPlus(text);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc::result_out_of_range) {
            // Clamping lets the caller report an index of twenty nines as out of range instead of
            // as not a whole number.
            value =
                digits[0] == '-' ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
            return end == digits.data() + digits.size();
        }
        return error == std::errc{} && end == digits.data() + digits.size();
    }

    // Gives "vertex index '9' (in corner '9/1/2')", and leaves out the corner when the index is
    // all there is to it.
    static std::string Named(const char* what, std::string_view text, std::string_view corner) {
        std::string named = std::string(what) + " " + Quoted(text);
        if (text != corner) named += " (in corner " + Quoted(corner) + ")";
        return named;
    }

    // Turns an OBJ index into a position in `positions`. With 4 vertices before the face, -1 gives
    // 3, -4 gives 0 and -5 is refused; 6 gives 5 if the file holds at least 6 vertices, wherever
    // they stand.
    std::uint32_t VertexNumber(std::string_view text, std::string_view corner, std::uint32_t line) const {
        std::int64_t index = 0;
        if (text.empty()) Fail(line, "corner " + Quoted(corner) + " has no vertex index");
        if (!WholeNumber(text, index)) Fail(line, Named("vertex index", text, corner) + " is not a whole number");
        if (index == 0) {
            Fail(line, Named("vertex index", text, corner) +
                           " is not a vertex: vertices are numbered from 1, and negative indices count back "
                           "from the last vertex before the face");
        }
        const auto total = static_cast<std::int64_t>(file_.positions.size());
        if (index > total) {
            Fail(line, Named("vertex index", text, corner) + " is out of range: the file has " +
                           Counted(total, "vertex", "vertices"));
        }
        // The count is negated, not the index, which can be the smallest 64-bit number and has no
        // positive counterpart.
        if (index < 0 && index < -verticesSoFar_) {
            Fail(line, Named("vertex index", text, corner) + " is out of range: " +
                           Counted(verticesSoFar_, "vertex comes", "vertices come") + " before this line");
        }
        return static_cast<std::uint32_t>(index > 0 ? index - 1 : verticesSoFar_ + index);
    }

    // Texture coordinate and normal indices are not used, only checked for their form.
    void CheckOtherIndex(const char* what, std::string_view text, std::string_view corner, std::uint32_t line) const {
        std::int64_t index = 0;
        // An empty part is allowed, so "5", "5/" and "5//2" all pass.
        if (text.empty()) return;
        if (!WholeNumber(text, index)) Fail(line, Named(what, text, corner) + " is not a whole number");
        if (index == 0) Fail(line, Named(what, text, corner) + " is 0: indices are numbered from 1");
    }

    void ReadFace(Words& words, std::uint32_t line, ObjFaces& faces) {
        std::uint32_t count = 0;
        std::string_view corner;
        while (words.Next(corner)) {
            std::string_view parts[3];
            std::string_view rest = corner;
            int partCount = 0;
            for (;;) {
                const std::size_t slash = rest.find('/');
                // Tested before the store, which keeps `parts` within its three entries: "1/2/3/4"
                // and "1/2/3/" both fail here on the fourth part.
                if (partCount == 3) Fail(line, "corner " + Quoted(corner) + " is not v, v/vt, v//vn or v/vt/vn");
                parts[partCount++] = rest.substr(0, slash);
                if (slash == std::string_view::npos) break;
                rest.remove_prefix(slash + 1);
            }
            faces.corners.push_back(VertexNumber(parts[0], corner, line));
            CheckOtherIndex("texture coordinate index", parts[1], corner, line);
            CheckOtherIndex("normal index", parts[2], corner, line);
            ++count;
        }
        if (count < 3) {
            Fail(line, "a face needs at least 3 corners, this one has " + std::to_string(count));
        }
        // Both lists grow together, one entry a face, and the counts add up to the size of
        // `corners`; readers walk the corners by adding up counts.
        faces.cornerCounts.push_back(count);
        faces.lines.push_back(line);
    }

    void ReadFaces() {
        ObjGroup group;
        const auto startGroup = [&](std::string name) {
            // A group without faces is dropped: "o part" followed directly by "g side" leaves just
            // "side". Faces before the first such line go into a group with an empty name, and a
            // name that returns later starts a second group.
            if (!group.faces.cornerCounts.empty()) file_.groups.push_back(std::move(group));
            group = ObjGroup{ValidUtf8(name), {}};
        };
        Lines lines(text_);
        std::string_view line, word;
        while (lines.Next(line)) {
            Words words(line);
            if (!words.Next(word)) continue;
            // Stays in step with `positions`, since the first pass stored one position for each
            // `v` line or threw.
            if (word == "v") {
                ++verticesSoFar_;
            } else if (word == "f") {
                ReadFace(words, lines.Number(), group.faces);
            } else if (word == "g" || word == "o") {
                // Several names on a `g` line make one group, named by all of them.
                std::string name;
                while (words.Next(word)) name += (name.empty() ? "" : " ") + std::string(word);
                startGroup(std::move(name));
            }
        }
        // Stores the last group, which no further `g` or `o` line would close; without this its
        // faces would be lost.
        startGroup({});
    }

    std::string_view text_;
    const std::string& shownName_;
    ObjFile file_;
    // Signed, so that it can be negated and added to a negative index.
    std::int64_t verticesSoFar_ = 0;
    std::uint64_t faceLines_ = 0, lineElements_ = 0, pointElements_ = 0;
};

}  // namespace

ObjFile ReadObj(std::string_view text, const std::string& shownName) { return Reader(text, shownName).Read(); }

}  // namespace tolm::zgxhost
