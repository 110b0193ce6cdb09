/*
 * Prints a recording as text lines or as JSON, one object a line. RunDump reads the file, writes a
 * header, then the calls that the filter holds, then how the recording ended. A call's items go
 * through ForEachItem, and for each one a new sink, FieldTexts or FieldJson, takes the fields in
 * the order of the item list. That order matters: a sink remembers the last Value field as the
 * place that the bytes after it belong to. The macros build the code that feeds the fields to
 * either sink, so both forms cover the same items.
 */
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
#include "tools/zgxhost/report/document.h"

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
    {ItemKind::WrittenDigest, "gave back {where}: {bytes} bytes, kept as {pages}"},
    {ItemKind::Entries, "entries at {where}, {stride} bytes apart, {size} bytes each: {bytes}"},
};

// A page digest as the dump writes it: 16 hexadecimal digits.
std::string DigestHex(std::uint64_t digest) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}
// Indexed by the heap's number as the recording has it; the assertion below keeps the table as
// long as the format's list of heaps.
constexpr const char* kHeapNames[] = {"the process heap", "the module's heap"};
static_assert(std::size(kHeapNames) == kHeapCount);

// An empty type for each field type, to choose an Add overload at compile time. The C++ type alone
// would not do: a plain number, a heap and a function are all std::uint32_t, and Text and Line are
// both std::string.
template <FieldType Type>
using FieldTag = std::integral_constant<FieldType, Type>;

// The side whose pointer words lie among the bytes after a field of this role.
std::optional<PointerSide> SideOf(ValueRole whereRole) {
    if (whereRole == ValueRole::ReadWhere) return PointerSide::Read;
    if (whereRole == ValueRole::WrittenWhere) return PointerSide::Written;
    // Bytes after a value of another role get no side.
    return std::nullopt;
}

// Collects the texts of one item's fields, then puts them in the words of its kind. One object
// serves one item: the texts pile up, and the remembered place would otherwise carry over to the
// next item.
class FieldTexts {
public:
    explicit FieldTexts(const RecordedCall& call) : call_(call) {}

    void Add(std::string_view member, FieldTag<FieldType::Value>, ValueRole role, const Value& value) {
        // Kept as a pointer for the bytes field that may follow, so the item must outlive this
        // object's last Add.
        where_ = &value;
        whereRole_ = role;
        // An allocation that gave null is a failed one, and the line says so in place of the null
        // value's text.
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
        // The first bytes, enough to tell records apart on one line.
        constexpr std::size_t kShown = 32;
        // The count is that of all the bytes, even where the hexadecimal text is limited to the
        // first 32.
        Put(member, std::to_string(bytes.size()) + " bytes " + BytesHex(call_, SideOf(whereRole_), where_, bytes, kShown));
    }
    void Add(std::string_view member, FieldTag<FieldType::Text>, ValueRole, const std::string& text) {
        Put(member, Quoted(text));
    }
    void Add(std::string_view member, FieldTag<FieldType::Line>, ValueRole, const std::string& text) {
        Put(member, Quoted(text));
    }
    void Add(std::string_view member, FieldTag<FieldType::Digests>, ValueRole,
             const std::vector<std::uint64_t>& pages) {
        // No pages give "0 page digests"; one page adds its digest, and more add the first digest
        // and " ...".
        Put(member,
            std::to_string(pages.size()) + " page digests" +
                (pages.empty() ? std::string() : " " + DigestHex(pages.front()) + (pages.size() > 1 ? " ..." : "")));
    }

    // The kind's line with its fields' texts in it.
    std::string Line(ItemKind kind, std::string_view name) const {
        // A kind in the table gets its sentence. One that is not there falls through to its name,
        // a colon and its fields' texts with commas between, so a new kind prints without a new
        // line in the table.
        for (const auto& [lineKind, words] : kItemLines) {
            if (lineKind == kind) return Filled(words);
        }
        std::string line(name);
        for (std::size_t i = 0; i < texts_.size(); ++i) line += (i == 0 ? ": " : ", ") + texts_[i].second;
        return line;
    }

private:
    // `member` is kept as a view and not copied: it must point at text that lasts, as the literals
    // made by TOLM_DUMP_FIELD do.
    void Put(std::string_view member, std::string text) { texts_.emplace_back(member, std::move(text)); }

    // Copies the words and replaces each {member}. "freed {block} to {heap}" gives "freed ", the
    // block's text, " to " and the heap's text. Every opening brace in the table needs its closing
    // one.
    std::string Filled(std::string_view words) const {
        std::string line;
        for (std::size_t at = 0; at < words.size();) {
            const std::size_t open = words.find('{', at);
            // Without a further brace `open` is npos, the count is larger than what is left, and
            // substr gives the rest of the words.
            line += words.substr(at, open - at);
            if (open == std::string_view::npos) break;
            const std::size_t close = words.find('}', open);
            const std::string_view member = words.substr(open + 1, close - open - 1);
            // A name that matches no field adds nothing, so a misspelt member in the table shows
            // as a gap in the line.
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
        // A backslash, an x, two digits and the terminating zero.
        char escaped[5];
        for (const char c : text) {
            // The backslash is escaped too, so that a real line feed, written \x0a, differs from
            // those four characters in the text, written \\x0a.
            if (c == '"' || c == '\\') {
                quoted += '\\';
                quoted += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                // The test and the format both take the character as unsigned: where char is
                // signed, a byte from 0x80 up would be negative and be taken for a control
                // character.
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
        return quoted + "\"";
    }

    const RecordedCall& call_;
    // Null until a Value field comes, so bytes with no place before them are printed without one.
    const Value* where_ = nullptr;
    ValueRole whereRole_ = ValueRole::Data;
    std::vector<std::pair<std::string_view, std::string>> texts_;
};

// One item as a JSON object: its kind's name and each field under its member's name, values as
// the text lines name them, bytes in full.
class FieldJson {
public:
    FieldJson(const RecordedCall& call, std::string_view kind) : call_(call) { item_["kind"] = kind; }

    void Add(std::string_view member, FieldTag<FieldType::Value>, ValueRole role, const Value& value) {
        where_ = &value;
        whereRole_ = role;
        // A failed allocation is not reworded here as it is in the text lines: the null value
        // keeps its own text.
        item_[std::string(member)] = ValueText(value);
    }
    void Add(std::string_view member, FieldTag<FieldType::U32>, ValueRole, std::uint32_t number) {
        item_[std::string(member)] = number;
    }
    void Add(std::string_view member, FieldTag<FieldType::Side>, ValueRole, PointerSide side) {
        item_[std::string(member)] = side == PointerSide::Read ? "read" : "written";
    }
    void Add(std::string_view member, FieldTag<FieldType::Heap>, ValueRole, std::uint32_t heap) {
        // Any number but the process heap's reads as "module", which holds because the reader lets
        // no unknown heap through.
        item_[std::string(member)] = heap == static_cast<std::uint32_t>(Heap::Process) ? "process" : "module";
    }
    void Add(std::string_view member, FieldTag<FieldType::Function>, ValueRole, std::uint32_t function) {
        item_[std::string(member)] = kHostFunctionNames[function];
    }
    void Add(std::string_view member, FieldTag<FieldType::Bytes>, ValueRole, const std::vector<std::uint8_t>& bytes) {
        // The limit is the full length, so nothing is cut as it is in the text lines.
        item_[std::string(member)] = BytesHex(call_, SideOf(whereRole_), where_, bytes, bytes.size());
    }
    void Add(std::string_view member, FieldTag<FieldType::Text>, ValueRole, const std::string& text) {
        // Stored as it is, without Quoted: the JSON library escapes quotes and control characters
        // when the line is written.
        item_[std::string(member)] = text;
    }
    void Add(std::string_view member, FieldTag<FieldType::Line>, ValueRole, const std::string& text) {
        item_[std::string(member)] = text;
    }
    void Add(std::string_view member, FieldTag<FieldType::Digests>, ValueRole,
             const std::vector<std::uint64_t>& pages) {
        Report digests = Report::array();
        for (const std::uint64_t page : pages) digests.push_back(DigestHex(page));
        item_[std::string(member)] = std::move(digests);
    }

    // Moves the object out, so it is called once, after the last field.
    Report Item() && { return std::move(item_); }

private:
    const RecordedCall& call_;
    const Value* where_ = nullptr;
    ValueRole whereRole_ = ValueRole::Data;
    Report item_;
};

// Each kind's name and fields from the item list.
template <ItemKind Kind>
struct ItemFields;
// Hands one field to the sink. It uses the names `texts` and `item`, which are the parameters of
// the Add that the fields are expanded in; renaming those there breaks it here.
#define TOLM_DUMP_FIELD(type, member, role) \
    texts.Add(#member, FieldTag<FieldType::type>(), ValueRole::role, item.member);
// Specializes ItemFields for one kind, with its name and an Add that is the row of its field
// calls. Sink is a template parameter, so the same list feeds FieldTexts and FieldJson.
#define TOLM_DUMP_ITEM(number, Name, name, fields)                    \
    template <>                                                       \
    struct ItemFields<ItemKind::Name> {                               \
        static constexpr std::string_view KindName() { return name; } \
        template <typename Sink, typename Item>                       \
        static void Add(Sink& texts, const Item& item) {              \
            fields                                                    \
        }                                                             \
    };
// A kind added to the list is picked up here by itself; a new field type needs an Add overload in
// both sinks, or this does not compile.
TOLM_RECORDING_ITEMS(TOLM_DUMP_ITEM, TOLM_DUMP_FIELD)
#undef TOLM_DUMP_ITEM
#undef TOLM_DUMP_FIELD

// The call's own line: "#10 driver slot 79 BuildVertexBlock(host block 7, object 1, 0) returns nothing".
std::string CallLine(const RecordedCall& call) {
    std::string line = "#" + std::to_string(call.sequence) + " ";
    // A call on an object is named by its target first, since the same slot may be called on many
    // objects; the other interfaces need just the slot's description.
    if (call.where == Interface::Object) {
        line += ValueText(call.target) + " slot " + std::to_string(call.slot) + " " + SlotName(call.where, call.slot);
    } else {
        line += SlotDescription(call.where, call.slot);
    }
    line += "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) line += (i == 0 ? "" : ", ") + ValueText(call.arguments[i]);
    line += call.result ? ") returns " + ValueText(*call.result) : ") returns nothing";
    // Such a call was recorded before the one that it was made in, hence "the next call".
    if (call.depth != 0) line += "   [made by the module inside the next call]";
    return line;
}

void PrintCall(const RecordedCall& call) {
    std::printf("%s\n", CallLine(call).c_str());
    // The kind comes as a template argument, so that ItemFields can be chosen at compile time for
    // the item's own type.
    ForEachItem(call, [&call]<ItemKind Kind>(ItemKindTag<Kind>, const auto& item) {
        FieldTexts texts(call);
        ItemFields<Kind>::Add(texts, item);
        std::printf("    %s\n", texts.Line(Kind, ItemFields<Kind>::KindName()).c_str());
    });
}

// Indexed by the numeric value of Interface, so the order here must stay that of the enumerators.
constexpr const char* kInterfaceNames[] = {"export", "driver", "object"};

void PrintLine(const Report& line) {
    // An indent of -1 keeps the object on one line. Text from a recording need not be valid UTF-8:
    // with `replace` a bad byte becomes the replacement character, where the default would throw
    // and end the dump.
    std::printf("%s\n", line.dump(-1, ' ', false, Report::error_handler_t::replace).c_str());
}

void PrintCallJson(const RecordedCall& call) {
    // "line" tells the reader of the output which kind of object this is: header, call or end. A
    // call that returned nothing has a null result, not a missing one.
    Report line = {{"line", "call"},
                   {"call", call.sequence},
                   {"slot", SlotDescription(call.where, call.slot)},
                   {"interface", kInterfaceNames[static_cast<unsigned>(call.where)]},
                   {"slotNumber", call.slot},
                   {"target", ValueText(call.target)},
                   {"arguments", Report::array()},
                   {"result", call.result ? Report(ValueText(*call.result)) : Report(nullptr)},
                   {"madeByModule", call.depth != 0}};
    for (const Value& argument : call.arguments) line["arguments"].push_back(ValueText(argument));
    // An array from the start, so a call without items still has [] under "items".
    Report items = Report::array();
    ForEachItem(call, [&call, &items]<ItemKind Kind>(ItemKindTag<Kind>, const auto& item) {
        FieldJson fields(call, ItemFields<Kind>::KindName());
        ItemFields<Kind>::Add(fields, item);
        items.push_back(std::move(fields).Item());
    });
    line["items"] = std::move(items);
    PrintLine(line);
}

}  // namespace

int RunDump(const std::string& path, const CallFilter& filter, bool json) {
    // The whole recording is read before the first line is printed.
    const Recording recording = ReadRecordingFile(path);
    if (json) {
        // "wholeCalls" counts the calls in the recording, not those that the filter lets through,
        // so it can be larger than the number of call lines.
        PrintLine({{"line", "header"},
                   {"formatVersion", std::to_string(recording.majorVersion) + "." +
                                         std::to_string(recording.minorVersion)},
                   {"moduleVersion", recording.moduleVersion},
                   {"processId", recording.processId},
                   {"wholeCalls", recording.calls.size()}});
    } else {
        std::printf("recording of tolm %s, format %u.%u, host process %u, %zu whole calls%s\n",
                    recording.moduleVersion.c_str(), recording.majorVersion, recording.minorVersion,
                    recording.processId, recording.calls.size(), recording.ended ? "" : ", incomplete");
    }
    for (const RecordedCall& call : recording.calls) {
        if (!filter.Holds(call)) continue;
        if (json) {
            PrintCallJson(call);
        } else {
            PrintCall(call);
        }
    }
    // The end line is written for a complete recording too, with a null "cutAt" when nothing was
    // cut, so its absence shows that the dump itself broke off. The text form says nothing at the
    // end of a complete recording.
    if (json) {
        PrintLine({{"line", "end"},
                   {"complete", recording.ended},
                   {"cutAt", recording.cutAt ? Report(*recording.cutAt) : Report(nullptr)}});
    } else if (recording.cutAt) {
        // The cut is tested first, as it says more than the missing end record: the message below
        // is for a file that stops after a whole call.
        std::printf("the recording is cut short at byte offset %llu, after its last whole call\n",
                    static_cast<unsigned long long>(*recording.cutAt));
    } else if (!recording.ended) {
        std::printf("the recording has no end record: the host did not unload the module\n");
    }
    // Output may still be in the buffer here; a flush that fails, as on a full disk, must not end
    // as a success.
    return std::fflush(stdout) == 0 ? kChecksHeld : kToolFailed;
}

}  // namespace tolm::zgxhost
