#include "tools/zgxhost/replay/dump.h"

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/recording/value_text.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

// The dump's words for each kind of item: {member} stands for the text of that field. A kind
// without a line here is printed as its name and its fields.
constexpr std::pair<ItemKind, std::string_view> kItemLines[] = {
    {ItemKind::Read, "read {where}: {bytes}"},
    {ItemKind::Pointer, "pointer at {where}: {what}"},
    {ItemKind::Written, "gave back {where}: {bytes}"},
    {ItemKind::HostCall, "host call {function}({first}, {second}, {text})"},
    {ItemKind::Allocation, "allocation of {bytes} bytes from {heap}: {given}"},
    {ItemKind::BlockSize, "block size of {block}: {bytes} bytes"},
    {ItemKind::Freed, "freed {block} to {heap}"},
};
constexpr const char* kHeapNames[] = {"the process heap", "the module's heap"};
static_assert(std::size(kHeapNames) == kHeapCount);

template <FieldType Type>
using FieldTag = std::integral_constant<FieldType, Type>;

// The texts of one item's fields, in file order, each by its type.
class FieldTexts {
public:
    explicit FieldTexts(const RecordedCall& call) : call_(call) {}

    void Add(std::string_view member, FieldTag<FieldType::Value>, ValueRole role, const Value& value) {
        where_ = &value;
        whereRole_ = role;
        const bool failed =
            role == ValueRole::AllocationGiven && value.kind == static_cast<std::uint32_t>(ValueKind::Null);
        Put(member, failed ? "failed" : ValueText(value));
    }
    void Add(std::string_view member, FieldTag<FieldType::U32>, ValueRole, std::uint32_t number) {
        Put(member, std::to_string(number));
    }
    void Add(std::string_view member, FieldTag<FieldType::Side>, ValueRole, PointerSide side) {
        Put(member, side == PointerSide::Read ? "among the bytes read" : "among the bytes written");
    }
    // The reader has refused a heap or a function that the format does not have.
    void Add(std::string_view member, FieldTag<FieldType::Heap>, ValueRole, std::uint32_t heap) {
        Put(member, kHeapNames[heap]);
    }
    void Add(std::string_view member, FieldTag<FieldType::Function>, ValueRole, std::uint32_t function) {
        Put(member, std::string(kHostFunctionNames[function]));
    }
    void Add(std::string_view member, FieldTag<FieldType::Bytes>, ValueRole, const std::vector<std::uint8_t>& bytes) {
        Put(member, std::to_string(bytes.size()) + " bytes " + HexStart(bytes));
    }
    void Add(std::string_view member, FieldTag<FieldType::Text>, ValueRole, const std::string& text) {
        Put(member, Quoted(text));
    }
    void Add(std::string_view member, FieldTag<FieldType::Line>, ValueRole, const std::string& text) {
        Put(member, Quoted(text));
    }

    // The kind's line with its fields' texts in it.
    std::string Line(ItemKind kind, std::string_view name) const {
        for (const auto& [lineKind, words] : kItemLines) {
            if (lineKind == kind) return Filled(words);
        }
        std::string line(name);
        for (std::size_t i = 0; i < texts_.size(); ++i) line += (i == 0 ? ": " : ", ") + texts_[i].second;
        return line;
    }

private:
    void Put(std::string_view member, std::string text) { texts_.emplace_back(member, std::move(text)); }

    std::string Filled(std::string_view words) const {
        std::string line;
        for (std::size_t at = 0; at < words.size();) {
            const std::size_t open = words.find('{', at);
            line += words.substr(at, open - at);
            if (open == std::string_view::npos) break;
            const std::size_t close = words.find('}', open);
            const std::string_view member = words.substr(open + 1, close - open - 1);
            for (const auto& [name, text] : texts_) {
                if (name == member) line += text;
            }
            at = close + 1;
        }
        return line;
    }

    // A text from the file on one line of its own: a line feed in it cannot start another.
    static std::string Quoted(const std::string& text) {
        std::string quoted = "\"";
        char escaped[5];
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
                quoted += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
        return quoted + "\"";
    }

    // The first bytes in hexadecimal, enough to tell records apart on one line. They lie at the
    // value before them, a read's or a written's where; a pointer word recorded there shows as
    // "pppppppp", as its address differs from run to run (its identity is on its own line).
    std::string HexStart(const std::vector<std::uint8_t>& bytes) const {
        constexpr std::size_t kShown = 32;
        std::optional<PointerSide> side;
        if (whereRole_ == ValueRole::ReadWhere) side = PointerSide::Read;
        if (whereRole_ == ValueRole::WrittenWhere) side = PointerSide::Written;
        auto isPointer = [&](std::size_t i) {
            if (!side) return false;
            const Value& where = *where_;
            for (const RecordedPointer& pointer : call_.pointers) {
                if (pointer.side == *side && pointer.where.kind == where.kind &&
                    pointer.where.ordinal == where.ordinal && pointer.where.offset <= where.offset + i &&
                    where.offset + i < pointer.where.offset + 4) {
                    return true;
                }
            }
            return false;
        };
        std::string text;
        char pair[3];
        for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
            std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
            text += isPointer(i) ? "pp" : pair;
        }
        if (bytes.size() > kShown) text += "...";
        return text;
    }

    const RecordedCall& call_;
    const Value* where_ = nullptr;
    ValueRole whereRole_ = ValueRole::Data;
    std::vector<std::pair<std::string_view, std::string>> texts_;
};

// Each kind's name and fields from the item list.
template <ItemKind Kind>
struct ItemFields;
#define TOLM_DUMP_FIELD(type, member, role) \
    texts.Add(#member, FieldTag<FieldType::type>(), ValueRole::role, item.member);
#define TOLM_DUMP_ITEM(number, Name, name, fields)                    \
    template <>                                                       \
    struct ItemFields<ItemKind::Name> {                               \
        static constexpr std::string_view KindName() { return name; } \
        template <typename Item>                                      \
        static void Add(FieldTexts& texts, const Item& item) {        \
            fields                                                    \
        }                                                             \
    };
TOLM_RECORDING_ITEMS(TOLM_DUMP_ITEM, TOLM_DUMP_FIELD)
#undef TOLM_DUMP_ITEM
#undef TOLM_DUMP_FIELD

void PrintCall(const RecordedCall& call) {
    std::string line = "#" + std::to_string(call.sequence) + " ";
    if (call.where == Interface::Object) {
        line += ValueText(call.target) + " slot " + std::to_string(call.slot) + " " + SlotName(call.where, call.slot);
    } else {
        line += SlotDescription(call.where, call.slot);
    }
    line += "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) line += (i == 0 ? "" : ", ") + ValueText(call.arguments[i]);
    line += call.result ? ") returns " + ValueText(*call.result) : ") returns nothing";
    if (call.depth != 0) line += "   [made by the module inside the next call]";
    std::printf("%s\n", line.c_str());
    ForEachItem(call, [&call]<ItemKind Kind>(ItemKindTag<Kind>, const auto& item) {
        FieldTexts texts(call);
        ItemFields<Kind>::Add(texts, item);
        std::printf("    %s\n", texts.Line(Kind, ItemFields<Kind>::KindName()).c_str());
    });
}

}  // namespace

int RunDump(const std::string& path, const CallRange& calls) {
    const Recording recording = ReadRecordingFile(path);
    std::printf("recording of tolm %s, format %u.%u, host process %u, %zu whole calls%s\n",
                recording.moduleVersion.c_str(), recording.majorVersion, recording.minorVersion, recording.processId,
                recording.calls.size(), recording.ended ? "" : ", incomplete");
    for (const RecordedCall& call : recording.calls) {
        if (calls.Holds(call.sequence)) PrintCall(call);
    }
    if (recording.cutAt) {
        std::printf("the recording is cut short at byte offset %llu, after its last whole call\n",
                    static_cast<unsigned long long>(*recording.cutAt));
    } else if (!recording.ended) {
        std::printf("the recording has no end record: the host did not unload the module\n");
    }
    return std::fflush(stdout) == 0 ? kChecksHeld : kToolFailed;
}

}  // namespace tolm::zgxhost
