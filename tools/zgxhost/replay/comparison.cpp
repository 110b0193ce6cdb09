#include "tools/zgxhost/replay/comparison.h"

#include <cstdio>
#include <functional>
#include <iterator>
#include <map>

#include "tools/zgxhost/recording/value_text.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

bool Same(const Value& a, const Value& b) { return a.kind == b.kind && a.ordinal == b.ordinal && a.offset == b.offset; }

std::string Text(const Value& value) {
    if (value.kind == kUnknownAddress) {
        char text[40];
        std::snprintf(text, sizeof text, "address 0x%08x, no identity", value.ordinal);
        return text;
    }
    return ValueText(value);
}

std::string Hex(std::uint32_t word) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%08x", word);
    return text;
}

std::string HostCallText(const HostLibraryCall& host) {
    const char* name = host.function < std::size(kHostFunctionNames) ? kHostFunctionNames[host.function].data()
                                                                     : "an unknown host function";
    if (!host.text.empty()) return std::string(name) + "(\"" + host.text + "\")";
    return std::string(name) + "(" + Text(host.first) + ", " + Text(host.second) + ")";
}

bool SameHostCall(const HostLibraryCall& a, const HostLibraryCall& b) {
    return a.function == b.function && a.text == b.text && Same(a.first, b.first) && Same(a.second, b.second);
}

// The pointer words of the call's written items, by item and offset, so that bytes compare
// around them and they compare by identity.
bool IsPointerWord(const RecordedCall& call, const RecordedBytes& written, std::size_t offset) {
    for (const RecordedPointer& pointer : call.pointers) {
        if (pointer.where.kind == written.where.kind && pointer.where.ordinal == written.where.ordinal &&
            pointer.where.offset <= written.where.offset + offset &&
            written.where.offset + offset < pointer.where.offset + 4) {
            return true;
        }
    }
    return false;
}

class CallComparison {
public:
    CallComparison(const RecordedCall& call, std::vector<Difference>& found) : call_(call), found_(found) {}

    void Differ(const std::string& field, const std::string& expected, const std::string& got,
                std::optional<Value> concerns = {}) {
        found_.push_back({call_.sequence, SlotDescription(call_.where, call_.slot), field, expected, got, {}, {}});
        if (concerns && IsIdentity(*concerns)) found_.back().concerns = IdentityKey(*concerns);
    }

    void Compare(const ObservedCall& expected, const ObservedCall& got) {
        if (expected.notMade != got.notMade) {
            Differ("the call", expected.notMade.empty() ? "made" : "not made: " + expected.notMade,
                   got.notMade.empty() ? "made" : "not made: " + got.notMade);
            return;
        }
        if (expected.result.has_value() != got.result.has_value() ||
            (expected.result && !Same(*expected.result, *got.result))) {
            Differ("answer", expected.result ? Text(*expected.result) : "nothing",
                   got.result ? Text(*got.result) : "nothing", expected.result);
        }
        for (std::size_t i = 0; i < call_.written.size() && i < expected.written.size() && i < got.written.size();
             ++i) {
            CompareWritten(call_.written[i], expected.written[i], got.written[i]);
        }
        for (std::size_t i = 0; i < call_.pointers.size() && i < expected.pointers.size() && i < got.pointers.size();
             ++i) {
            if (!Same(expected.pointers[i], got.pointers[i])) {
                Differ("pointer at " + Text(call_.pointers[i].where), Text(expected.pointers[i]), Text(got.pointers[i]),
                       expected.pointers[i]);
            }
        }
        CompareLists("host call", expected.hostCalls, got.hostCalls, SameHostCall, HostCallText);
        if (expected.freed && got.freed) CompareLists("free", *expected.freed, *got.freed, Same, Text);
        if (expected.debuggerLines && got.debuggerLines) {
            CompareLists("debugger output", *expected.debuggerLines, *got.debuggerLines, std::equal_to<>(),
                         [](const std::string& line) { return "\"" + line + "\""; });
        }
    }

private:
    void CompareWritten(const RecordedBytes& item, const ObservedBytes& expected, const ObservedBytes& got) {
        const std::string where = Text(item.where);
        // The records that the module hands out on request (the view-projection, the camera copy)
        // are compared once the host has asked for them.
        if (item.where.kind == static_cast<std::uint32_t>(ValueKind::ModuleRecord) && !got.handedOut) return;
        if (expected.handedOut != got.handedOut) {
            Differ("gave back " + where, expected.handedOut ? "handed out" : "not handed out",
                   got.handedOut ? "handed out" : "not handed out", item.where);
            return;
        }
        if (!expected.handedOut) return;
        // One difference for the item: its first differing word, and how many more bytes differ.
        std::size_t first = item.bytes.size();
        std::size_t more = 0;
        for (std::size_t i = 0; i < item.bytes.size(); ++i) {
            if (expected.bytes[i] == got.bytes[i] || IsPointerWord(call_, item, i)) continue;
            if (first == item.bytes.size()) {
                first = i;
            } else if (i >= (first & ~std::size_t{3}) + 4) {
                ++more;
            }
        }
        if (first == item.bytes.size()) return;
        const std::size_t word = first & ~std::size_t{3};
        auto wordOf = [&](const std::vector<std::uint8_t>& bytes) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < 4 && word + i < bytes.size(); ++i)
                value |= std::uint32_t{bytes[word + i]} << (8 * i);
            return value;
        };
        std::string field = "gave back " + where + ", word at +" + std::to_string(item.where.offset + word);
        if (more != 0) field += " (and " + std::to_string(more) + " more bytes after it)";
        Differ(field, Hex(wordOf(expected.bytes)), Hex(wordOf(got.bytes)), item.where);
    }

    template <typename T, typename SameFn, typename TextFn>
    void CompareLists(const std::string& what, const std::vector<T>& expected, const std::vector<T>& got, SameFn same,
                      TextFn text) {
        for (std::size_t i = 0; i < expected.size() || i < got.size(); ++i) {
            if (i < expected.size() && i < got.size() && same(expected[i], got[i])) continue;
            Differ(what + " " + std::to_string(i + 1), i < expected.size() ? text(expected[i]) : "none",
                   i < got.size() ? text(got[i]) : "none");
            return;  // the rest of the list follows from this one
        }
    }

    const RecordedCall& call_;
    std::vector<Difference>& found_;
};

// The identities a call uses: its target, arguments and what it reads.
std::vector<std::uint64_t> UsedIdentities(const RecordedCall& call) {
    std::vector<std::uint64_t> used;
    ForEachValue(call, [&used](ValueRole role, const Value& value, std::optional<std::size_t>) {
        const bool uses = role == ValueRole::Target || role == ValueRole::Argument || role == ValueRole::ReadWhere ||
                          role == ValueRole::PointerWhat || role == ValueRole::WrittenPointerWhat;
        if (uses && IsIdentity(value)) used.push_back(IdentityKey(value));
    });
    return used;
}

// The identities a call hands out: what it answers, the records it writes or hands out, the
// blocks they point at and what its allocations gave.
std::vector<std::uint64_t> MadeIdentities(const RecordedCall& call) {
    std::vector<std::uint64_t> made;
    ForEachValue(call, [&made](ValueRole role, const Value& value, std::optional<std::size_t>) {
        const bool makes = role == ValueRole::Result || role == ValueRole::WrittenWhere ||
                           role == ValueRole::WrittenPointerWhat || role == ValueRole::AllocationGiven;
        if (makes && IsIdentity(value)) made.push_back(IdentityKey(value));
    });
    return made;
}

}  // namespace

namespace {

ObservedCall RecordedObservation(const RecordedCall& call) {
    ObservedCall observed;
    observed.sequence = call.sequence;
    observed.result = call.result;
    for (const RecordedBytes& written : call.written) observed.written.push_back({true, written.bytes});
    for (const RecordedPointer& pointer : call.pointers) {
        observed.pointers.push_back(pointer.side == PointerSide::Written
                                        ? pointer.what
                                        : Value{static_cast<std::uint32_t>(ValueKind::Null), 0, 0});
    }
    observed.hostCalls = call.hostCalls;
    observed.freed.emplace();
    for (const RecordedFree& freed : call.freed) {
        if (freed.heap == static_cast<std::uint32_t>(Heap::Process)) observed.freed->push_back(freed.block);
    }
    // The tracing build that recorded the call wrote nothing to the debugger but its call line.
    observed.debuggerLines.emplace();
    return observed;
}

}  // namespace

std::vector<ObservedCall> RecordedObservations(const Recording& recording) {
    std::vector<ObservedCall> observations;
    ObservedCall inner;
    inner.freed.emplace();
    for (const RecordedCall& call : recording.calls) {
        ObservedCall observed = RecordedObservation(call);
        if (call.depth != 0) {
            inner.hostCalls.insert(inner.hostCalls.end(), observed.hostCalls.begin(), observed.hostCalls.end());
            inner.freed->insert(inner.freed->end(), observed.freed->begin(), observed.freed->end());
            continue;
        }
        observed.hostCalls.insert(observed.hostCalls.begin(), inner.hostCalls.begin(), inner.hostCalls.end());
        observed.freed->insert(observed.freed->begin(), inner.freed->begin(), inner.freed->end());
        inner.hostCalls.clear();
        inner.freed->clear();
        observations.push_back(std::move(observed));
    }
    return observations;
}

std::vector<Difference> Compare(const Recording& recording, const std::vector<ObservedCall>& expected,
                                const std::vector<ObservedCall>& got, const CallRange& range) {
    std::vector<Difference> differences;
    // The identities that an earlier difference left unlike, and the index of that difference.
    std::map<std::uint64_t, std::size_t> brokenBy;
    std::size_t index = 0;
    for (const RecordedCall& call : recording.calls) {
        if (call.depth != 0) continue;
        if (index >= expected.size() || index >= got.size()) break;
        const ObservedCall& want = expected[index];
        const ObservedCall& have = got[index];
        ++index;
        if (!range.Holds(call.sequence)) continue;
        std::vector<Difference> found;
        CallComparison(call, found).Compare(want, have);
        if (found.empty()) continue;
        // A call that uses what an earlier difference left unlike follows from it as a whole.
        std::optional<std::size_t> callCause;
        for (std::uint64_t used : UsedIdentities(call)) {
            const auto broken = brokenBy.find(used);
            if (broken != brokenBy.end()) {
                callCause = broken->second;
                break;
            }
        }
        // What a call that follows from an earlier difference, or that could not be made, would
        // have handed out is unlike as well: the calls on it follow from the same difference.
        if (callCause || !have.notMade.empty()) {
            const std::size_t cause = callCause ? *callCause : differences.size();
            for (std::uint64_t made : MadeIdentities(call)) brokenBy.emplace(made, cause);
        }
        for (Difference& difference : found) {
            std::optional<std::size_t> cause = callCause;
            if (!cause && difference.concerns) {
                const auto broken = brokenBy.find(*difference.concerns);
                if (broken != brokenBy.end()) cause = broken->second;
            }
            if (cause) {
                differences[*cause].following.push_back(std::move(difference));
                continue;
            }
            if (difference.concerns) brokenBy.emplace(*difference.concerns, differences.size());
            differences.push_back(std::move(difference));
        }
    }
    return differences;
}

}  // namespace tolm::zgxhost
