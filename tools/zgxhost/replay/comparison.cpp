/*
 * Finds where a replay departs from the recording, or two replays from each other, and sorts the
 * differences into root causes and those that follow from them. CompareReplays picks the two
 * sides, Compare pairs the outer calls with their observations by position, and
 * ReplayComparison::Add has CallComparison list one call's differences before it looks for an
 * earlier cause. Calls have to be added in recorded order, since causes are sought among the
 * differences kept so far. AnswersAsRecorded and SameObservations answer yes or no for one call
 * without building any difference texts.
 */
#include "tools/zgxhost/replay/comparison.h"

#include <cstdio>
#include <algorithm>
#include <functional>
#include <iterator>
#include <deque>
#include <map>
#include <utility>

#include "tools/zgxhost/recording/value_text.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

// Values match by kind, ordinal and offset. For an unknown address the ordinal is the address
// itself, as Text prints it, so two of those match only at the same address.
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
    // The function number comes from the recording or a replay, so it is checked against the table
    // before it is used as an index.
    const char* name = host.function < std::size(kHostFunctionNames) ? kHostFunctionNames[host.function].data()
                                                                     : "an unknown host function";
    if (!host.text.empty()) return std::string(name) + "(\"" + host.text + "\")";
    return std::string(name) + "(" + Text(host.first) + ", " + Text(host.second) + ")";
}

std::string AllocationText(const RecordedAllocation& allocation) {
    std::string text = std::to_string(allocation.bytes) +
                       (allocation.heap == static_cast<std::uint32_t>(Heap::Process) ? " bytes of the process heap"
                                                                                     : " bytes of the module's own heap");
    // Null has to be tested before IsIdentity: a refused request and a block without an identity
    // are reported in different words.
    if (allocation.given.kind == static_cast<std::uint32_t>(ValueKind::Null)) return text + ", refused";
    if (!IsIdentity(allocation.given)) return text + ", a block that the recording has no identity for";
    return text + ", given " + Text(allocation.given);
}

bool SameAllocation(const RecordedAllocation& a, const RecordedAllocation& b) {
    return a.heap == b.heap && a.bytes == b.bytes && Same(a.given, b.given);
}

bool SameHostCall(const HostLibraryCall& a, const HostLibraryCall& b) {
    return a.function == b.function && a.text == b.text && Same(a.first, b.first) && Same(a.second, b.second);
}

// The pointer words of the call's written items, by item and offset, so that bytes compare
// around them and they compare by identity.
bool IsPointerWord(const RecordedCall& call, const RecordedBytes& written, std::size_t offset) {
    // Both offsets are brought to the same base, the start of the block or record. For an item
    // written at offset 16 and a pointer at offset 24, bytes 8 to 11 of the item are the pointer
    // word.
    for (const RecordedPointer& pointer : call.pointers) {
        if (pointer.where.kind == written.where.kind && pointer.where.ordinal == written.where.ordinal &&
            pointer.where.offset <= written.where.offset + offset &&
            written.where.offset + offset < pointer.where.offset + 4) {
            return true;
        }
    }
    return false;
}

// A difference together with the unlike data behind it. The bytes and pages are pointers into the
// two observations, so they hold only as long as those do; Add copies what it needs for later
// calls.
struct FoundDifference {
    Difference difference;
    std::optional<UnlikeBytes> bytes;
    std::optional<UnlikePages> pages;
};

// For lists whose items have no single identity that a later call could be traced back to.
std::optional<Value> NoIdentity(const auto&) { return {}; }

// Compares one call's two observations and appends what differs to the caller's list. It keeps
// references to the call and the list, so both have to outlive it.
class CallComparison {
public:
    CallComparison(const RecordedCall& call, std::vector<FoundDifference>& found) : call_(call), found_(found) {}

    void Differ(const std::string& field, const std::string& expected, const std::string& got,
                std::optional<Value> concerns = {}) {
        found_.push_back(
            {{call_.sequence, SlotDescription(call_.where, call_.slot), field, expected, got, {}, {}}, {}, {}});
        // Only a real identity is kept as a key: Add uses it to tie later differences on the same
        // object or block to this one.
        if (concerns && IsIdentity(*concerns)) found_.back().difference.concerns = IdentityKey(*concerns);
    }

    void Compare(const ObservedCall& expected, const ObservedCall& got) {
        // When just one side made the call, or the reasons for not making it differ, that is the
        // single difference; comparing answers and written items would only repeat it.
        if (expected.notMade != got.notMade) {
            Differ("the call", expected.notMade.empty() ? "made" : "not made: " + expected.notMade,
                   got.notMade.empty() ? "made" : "not made: " + got.notMade);
            return;
        }
        // A call that was asked something else may well answer otherwise, so its results are not
        // compared.
        if (expected.asked != got.asked) {
            DifferAsked(expected.asked, got.asked);
            return;
        }
        if (expected.gaveBackPlaces != got.gaveBackPlaces) {
            Differ("where it gave back what", expected.gaveBackPlaces, got.gaveBackPlaces);
            return;
        }
        // First: a block that is missing or of another size leaves what the call wrote there unlike.
        if (expected.allocations && got.allocations) {
            // A list that one side did not observe is left out of the comparison; an observed but
            // empty list is compared like any other.
            CompareLists("allocation", *expected.allocations, *got.allocations, SameAllocation, AllocationText,
                         [](const RecordedAllocation& allocation) { return std::optional<Value>(allocation.given); });
        }
        // The has_value test comes first, so that got.result is read only when both sides have an
        // answer.
        if (expected.result.has_value() != got.result.has_value() ||
            (expected.result && !Same(*expected.result, *got.result))) {
            Differ("answer", expected.result ? Text(*expected.result) : "nothing",
                   got.result ? Text(*got.result) : "nothing", expected.result);
        }
        // Item i of an observation belongs to item i of the recorded call, which gives its place.
        // The loop ends at the shortest of the three lists, so an observation that holds fewer
        // items is compared as far as it goes.
        for (std::size_t i = 0; i < call_.written.size() && i < expected.written.size() && i < got.written.size();
             ++i) {
            CompareWritten(call_.written[i], expected.written[i], got.written[i]);
        }
        for (std::size_t i = 0;
             i < call_.writtenDigests.size() && i < expected.digests.size() && i < got.digests.size(); ++i) {
            CompareDigest(call_.writtenDigests[i], expected.digests[i], got.digests[i]);
        }
        for (std::size_t i = 0; i < call_.pointers.size() && i < expected.pointers.size() && i < got.pointers.size();
             ++i) {
            if (!Same(expected.pointers[i], got.pointers[i])) {
                Differ("pointer at " + Text(call_.pointers[i].where), Text(expected.pointers[i]), Text(got.pointers[i]),
                       expected.pointers[i]);
            }
        }
        // Host calls are compared in order, after the answer and the written items, so that a
        // difference in those comes first in the list and is the first to be tried as a root
        // cause.
        CompareLists("host call", expected.hostCalls, got.hostCalls, SameHostCall, HostCallText,
                     NoIdentity<HostLibraryCall>);
        if (expected.freed && got.freed) {
            CompareLists("free", *expected.freed, *got.freed, Same, Text,
                         [](const Value& block) { return std::optional<Value>(block); });
        }
        if (expected.debuggerLines && got.debuggerLines) {
            CompareLists("debugger output", *expected.debuggerLines, *got.debuggerLines, std::equal_to<>(),
                         [](const std::string& line) { return "\"" + line + "\""; }, NoIdentity<std::string>);
        }
    }

private:
    using Parts = std::vector<std::pair<std::string, std::string>>;

    // The first part of what the host asked that differs: the call, or what it gave it to read.
    void DifferAsked(const Parts& expected, const Parts& got) {
        // Called only when the two lists differ, so the loop stops at a part that is unlike or at
        // the end of the shorter list.
        std::size_t i = 0;
        while (i < expected.size() && i < got.size() && expected[i] == got[i]) ++i;
        // Under the same label the two texts are enough; otherwise whole parts are shown, label
        // included. If one side has a third part and the other ends after two, i is 2 and the
        // shorter side reads "none".
        if (i < expected.size() && i < got.size() && expected[i].first == got[i].first) {
            Differ(expected[i].first, expected[i].second, got[i].second);
            return;
        }
        auto whole = [](const Parts& parts, std::size_t at) {
            return at < parts.size() ? parts[at].first + ": " + parts[at].second : std::string("none");
        };
        Differ("what the host gave it", whole(expected, i), whole(got, i));
    }

    // A block's data kept as page digests: the replay that saw its pages differ named the first
    // difference from the recording; two replays that both differ there compare what each saw.
    void CompareDigest(const RecordedDigest& item, const ObservedDigest& expected, const ObservedDigest& got) {
        const std::string where = "gave back " + Text(item.where);
        if (expected.handedOut != got.handedOut) {
            Differ(where, expected.handedOut ? "handed out" : "not handed out",
                   got.handedOut ? "handed out" : "not handed out", item.where);
            return;
        }
        // Pages that neither side handed out are not looked at, whatever the lists hold.
        if (!expected.handedOut || expected.pages == got.pages) return;
        DifferDigest(item, expected, got);
        // Relies on DifferDigest having added exactly one difference on each of its paths;
        // found_.back() is that one.
        found_.back().pages = UnlikePages{&expected.pages, &got.pages};
    }

    // Names the difference as precisely as the observations allow: by the field that a replay
    // noted against the recording if it can, otherwise by the first page whose digest differs.
    void DifferDigest(const RecordedDigest& item, const ObservedDigest& expected, const ObservedDigest& got) {
        const std::string where = "gave back " + Text(item.where);
        // Only the second side noted a departure from the recording, so the recorded value stands
        // for the expected side.
        if (got.difference && !expected.difference) {
            Differ(got.difference->field, got.difference->recorded, got.difference->replayed, item.where);
            return;
        }
        // Both sides left the recording at the same field, so what matters is how they differ from
        // each other: the two replayed values are shown and the recorded one is left out.
        if (got.difference && expected.difference && got.difference->field == expected.difference->field) {
            Differ(got.difference->field, expected.difference->replayed, got.difference->replayed, item.where);
            return;
        }
        // The page lists are known to differ here, so the loop ends at an unlike page or where one
        // list stops; the side that stopped then reads "no such page".
        std::size_t page = 0;
        while (page < expected.pages.size() && page < got.pages.size() && expected.pages[page] == got.pages[page]) {
            ++page;
        }
        auto digest = [page](const ObservedDigest& side) {
            if (page >= side.pages.size()) return std::string("no such page");
            char text[24];
            std::snprintf(text, sizeof text, "digest %016llx", static_cast<unsigned long long>(side.pages[page]));
            return std::string(text);
        };
        Differ(where + ", page " + std::to_string(page), digest(expected), digest(got), item.where);
    }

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
        // Neither side handed the item out, so there is nothing to compare.
        if (!expected.handedOut) return;
        // A text that the module hands out is as long as that module made it.
        if (expected.bytes.size() != got.bytes.size()) {
            Differ("gave back " + where + ", its length", std::to_string(expected.bytes.size()) + " bytes",
                   std::to_string(got.bytes.size()) + " bytes", item.where);
            // Kept for texts of unequal length too, but CopyOf wants equal lengths on both sides
            // of a pair, so such an item is not matched as a copy.
            found_.back().bytes = UnlikeBytes{&expected.bytes, &got.bytes};
            return;
        }
        // One difference for the item: its first differing word, and how many more bytes differ.
        const std::size_t size = expected.bytes.size();
        // The item's size serves as "no difference yet", since no byte has that index.
        std::size_t first = size;
        std::size_t more = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (expected.bytes[i] == got.bytes[i] || IsPointerWord(call_, item, i)) continue;
            if (first == size) {
                // Counts only bytes beyond the word that is reported. If the first unlike byte is
                // 6, the word is 4 to 7: an unlike byte 7 is already shown in it, and counting
                // starts at byte 8.
                first = i;
            } else if (i >= (first & ~std::size_t{3}) + 4) {
                ++more;
            }
        }
        if (first == size) return;
        const std::size_t word = first & ~std::size_t{3};
        // Puts the word together from its lowest byte up, and takes bytes past the item's end as
        // zero: a six-byte item ending in 01 02 gives 0x00000201 for the word at 4.
        auto wordOf = [&](const std::vector<std::uint8_t>& bytes) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < 4 && word + i < bytes.size(); ++i)
                value |= std::uint32_t{bytes[word + i]} << (8 * i);
            return value;
        };
        // The offset named is the one within the block or record, not within the item: word 4 of
        // an item written at offset 16 is reported as +20.
        std::string field = "gave back " + where + ", word at +" + std::to_string(item.where.offset + word);
        if (more != 0) field += " (and " + std::to_string(more) + " more bytes after it)";
        Differ(field, Hex(wordOf(expected.bytes)), Hex(wordOf(got.bytes)), item.where);
        found_.back().bytes = UnlikeBytes{&expected.bytes, &got.bytes};
    }

    // One difference for a list: where it first differs. One item more or one less there is
    // named as such when the rest then agrees; otherwise the rest follows from the first.
    template <typename T, typename SameFn, typename TextFn, typename ConcernsFn>
    void CompareLists(const std::string& what, const std::vector<T>& expected, const std::vector<T>& got, SameFn same,
                      TextFn text, ConcernsFn concerns) {
        // The first unlike position; if both lists end there, they are the same.
        std::size_t i = 0;
        while (i < expected.size() && i < got.size() && same(expected[i], got[i])) ++i;
        if (i == expected.size() && i == got.size()) return;
        // The lengths are compared first because std::equal is given no end for the second list
        // and would otherwise read past it.
        auto restAgrees = [&](std::size_t e, std::size_t g) {
            return expected.size() - e == got.size() - g &&
                   std::equal(expected.begin() + e, expected.end(), got.begin() + g, same);
        };
        const std::string field = what + " " + std::to_string(i + 1);
        // For A B C against A C, i is 1 and C agrees with C once B is skipped, so item 2 is
        // reported as B against "none". For A B C against A X C neither skip makes the rest agree,
        // and B is reported against X.
        if (i < expected.size() && restAgrees(i + 1, i)) {
            Differ(field, text(expected[i]), "none", concerns(expected[i]));
        } else if (i < got.size() && restAgrees(i, i + 1)) {
            Differ(field, "none", text(got[i]), concerns(got[i]));
        } else {
            Differ(field, i < expected.size() ? text(expected[i]) : "none", i < got.size() ? text(got[i]) : "none",
                   i < expected.size() ? concerns(expected[i]) : std::optional<Value>());
        }
    }

    const RecordedCall& call_;
    std::vector<FoundDifference>& found_;
};

// The identities a call uses: its target, arguments and what it reads.
std::vector<std::uint64_t> UsedIdentities(const RecordedCall& call) {
    std::vector<std::uint64_t> used;
    ForEachValue(call, [&used](ValueRole role, const Value& value, std::optional<std::size_t>, std::uint64_t) {
        // WrittenPointerWhat counts as used here and as made in MadeIdentities: a call that writes
        // out a pointer to a block depends on that block, and also passes it on to later calls.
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
    ForEachValue(call, [&made](ValueRole role, const Value& value, std::optional<std::size_t>, std::uint64_t) {
        const bool makes = role == ValueRole::Result || role == ValueRole::WrittenWhere ||
                           role == ValueRole::WrittenPointerWhat || role == ValueRole::AllocationGiven;
        if (makes && IsIdentity(value)) made.push_back(IdentityKey(value));
    });
    return made;
}

// Whether `inner` lies in `outer` at an offset where it does so on both sides.
bool CopyOf(const UnlikeBytes& inner, const UnlikeBytes& outer) {
    const std::vector<std::uint8_t>& wanted = *inner.expected;
    // Lengths have to agree between the two sides of each pair, or one offset could not stand for
    // the same place in both. An empty item would be found everywhere, so it is refused.
    if (wanted.empty() || wanted.size() > outer.expected->size() || inner.got->size() != wanted.size() ||
        outer.got->size() != outer.expected->size()) {
        return false;
    }
    // The searcher keeps iterators into the inner expected bytes and is built once for the
    // repeated searches below.
    const std::boyer_moore_horspool_searcher searcher(wanted.begin(), wanted.end());
    for (auto at = outer.expected->begin();;) {
        at = std::search(at, outer.expected->end(), searcher);
        if (at == outer.expected->end()) return false;
        const auto offset = at - outer.expected->begin();
        // The expected bytes say where the copy may lie, and the replayed bytes have to lie at
        // that same offset. With 1 2 in 1 2 1 2 and 9 2 in 1 2 9 2, offset 0 fails and offset 2
        // fits, which is why the search goes on after a miss.
        if (std::equal(inner.got->begin(), inner.got->end(), outer.got->begin() + offset)) return true;
        ++at;
    }
}

// The difference whose unlike bytes these copy, or are copied in: the block data that a command
// copies out, for one. Items shorter than a word pair could match by chance.
std::optional<std::size_t> CopiedFrom(const UnlikeBytes& bytes,
                                      const std::vector<std::pair<UnlikeBytes, std::size_t>>& unlike) {
    constexpr std::size_t kShortestCopy = 8;
    // Goes through the earlier differences in the order they were kept, so the oldest match gives
    // the cause. Both directions are tried, since the later item may be a part of the earlier one
    // or contain it.
    for (const auto& [earlier, difference] : unlike) {
        if (std::min(bytes.expected->size(), earlier.expected->size()) < kShortestCopy) continue;
        if (CopyOf(bytes, earlier) || CopyOf(earlier, bytes)) return difference;
    }
    return {};
}

}  // namespace

namespace {

// Puts a recorded call into the form of a replay's observation, so that one comparison serves both
// recording against replay and replay against replay. It covers this call alone;
// RecordedObservation adds what the inner calls did.
ObservedCall RecordedObservationOf(const RecordedCall& call) {
    ObservedCall observed;
    observed.sequence = call.sequence;
    observed.result = call.result;
    for (const RecordedBytes& written : call.written) observed.written.push_back({true, written.bytes});
    for (const RecordedDigest& digest : call.writtenDigests) observed.digests.push_back({true, digest.pages, {}});
    for (const RecordedPointer& pointer : call.pointers) {
        // A pointer that the call did not write is expected as Null. AnswersAsRecorded builds its
        // expected value by the same rule, and the two have to stay alike.
        observed.pointers.push_back(pointer.side == PointerSide::Written
                                        ? pointer.what
                                        : Value{static_cast<std::uint32_t>(ValueKind::Null), 0, 0});
    }
    observed.hostCalls = call.hostCalls;
    observed.allocations = call.allocations;
    // Set even when nothing was freed: an absent list would be skipped by the comparison, while an
    // empty one shows up a free that only the replay made.
    observed.freed.emplace();
    for (const RecordedFree& freed : call.freed) {
        // Frees on other heaps are left out; AnswersAsRecorded filters by the same condition.
        if (freed.heap == static_cast<std::uint32_t>(Heap::Process)) observed.freed->push_back(freed.block);
    }
    // The tracing build that recorded the call wrote nothing to the debugger but its call line.
    observed.debuggerLines.emplace();
    return observed;
}

}  // namespace

// The inner calls' host calls, allocations and frees are counted as the outer call's own, while
// the answer, written items and pointers stay those of the outer call.
ObservedCall RecordedObservation(const RecordedCall& call, const std::vector<const RecordedCall*>& inner) {
    ObservedCall observed = RecordedObservationOf(call);
    auto prepend = [](auto& list, const auto& first) { list.insert(list.begin(), first.begin(), first.end()); };
    // Goes backwards because each step inserts at the front: with inner calls 1 and 2, the lists
    // become 2 and the call's own, then 1, 2 and the call's own.
    for (auto made = inner.rbegin(); made != inner.rend(); ++made) {
        const ObservedCall before = RecordedObservationOf(**made);
        prepend(observed.hostCalls, before.hostCalls);
        prepend(*observed.allocations, *before.allocations);
        prepend(*observed.freed, *before.freed);
    }
    return observed;
}

// Gives the same observation as RecordedObservation, but moves the written bytes out of the call
// instead of copying them. The call is left with empty written items, so anything that compares
// against its bytes, such as AnswersAsRecorded, has to run before this.
ObservedCall TakeRecordedObservation(RecordedCall& call, const std::vector<const RecordedCall*>& inner) {
    std::vector<std::vector<std::uint8_t>> taken(call.written.size());
    for (std::size_t i = 0; i < taken.size(); ++i) taken[i].swap(call.written[i].bytes);
    ObservedCall observed = RecordedObservation(call, inner);
    // The observation has one written item for each of the call's, so the index fits both.
    for (std::size_t i = 0; i < taken.size(); ++i) observed.written[i].bytes = std::move(taken[i]);
    return observed;
}

std::vector<ObservedCall> RecordedObservations(const Recording& recording) {
    std::vector<ObservedCall> observations;
    std::vector<const RecordedCall*> inner;
    for (const RecordedCall& call : recording.calls) {
        // Inner calls stand before the outer call they belong to: they are gathered until a call
        // of depth 0 comes, and handed to it. The result has one entry for each outer call, which
        // is how Compare counts them.
        if (call.depth != 0) {
            inner.push_back(&call);
            continue;
        }
        observations.push_back(RecordedObservation(call, inner));
        inner.clear();
    }
    return observations;
}

namespace {

// Each of the inner calls' items and then the call's, those that `take` keeps, against `got`
// in order.
template <typename T, typename Member, typename Take, typename SameFn>
bool SameAcross(const RecordedCall& call, const std::vector<const RecordedCall*>& inner, Member member, Take take,
                const std::vector<T>& got, SameFn same) {
    // The position in got runs on across the calls, since the replay saw their items as one list.
    // The inner calls come first, in the same order that RecordedObservation gives.
    std::size_t at = 0;
    const auto matches = [&](const RecordedCall& one) {
        for (const auto& item : one.*member) {
            if (!take(item)) continue;
            if (at == got.size() || !same(item, got[at])) return false;
            ++at;
        }
        return true;
    };
    for (const RecordedCall* made : inner) {
        if (!matches(*made)) return false;
    }
    // The final position check catches items in got beyond the recorded ones.
    return matches(call) && at == got.size();
}

constexpr auto kEvery = [](const auto&) { return true; };

bool SameWritten(const RecordedBytes& item, const ObservedBytes& expected, const ObservedBytes& got) {
    if (item.where.kind == static_cast<std::uint32_t>(ValueKind::ModuleRecord) && !got.handedOut) return true;
    if (expected.handedOut != got.handedOut) return false;
    // An item with inOutcome set on either side counts as unlike whatever its bytes are. Pointer
    // words are compared as plain bytes here, where CompareWritten steps around them, so this can
    // say no to a pair that CompareWritten finds alike.
    return !expected.handedOut || (!expected.inOutcome && !got.inOutcome && expected.bytes == got.bytes);
}

template <typename T, typename SameFn>
bool SameOptionalLists(const std::optional<std::vector<T>>& a, const std::optional<std::vector<T>>& b, SameFn same) {
    // A list that one side did not observe cannot tell the two apart, as in
    // CallComparison::Compare.
    return !a || !b || std::equal(a->begin(), a->end(), b->begin(), b->end(), same);
}

}  // namespace

// Compares a replayed call straight with the recorded one and its inner calls, without building a
// RecordedObservation first. The rules for pointers, process-heap frees and debugger lines repeat
// those of RecordedObservationOf, so a change to one has to be made in the other.
bool AnswersAsRecorded(const RecordedCall& call, const std::vector<const RecordedCall*>& inner,
                       const ObservedCall& got) {
    // A recorded observation leaves these three texts and lists empty, so anything in them is a
    // departure.
    if (!got.notMade.empty() || !got.asked.empty() || !got.gaveBackPlaces.empty()) return false;
    if (got.allocations &&
        !SameAcross(call, inner, &RecordedCall::allocations, kEvery, *got.allocations, SameAllocation)) {
        return false;
    }
    if (call.result.has_value() != got.result.has_value() || (call.result && !Same(*call.result, *got.result))) {
        return false;
    }
    for (std::size_t i = 0; i < call.written.size() && i < got.written.size(); ++i) {
        const RecordedBytes& item = call.written[i];
        // Such an item is not compared here, so the answer is no, even if the replay wrote the
        // same data.
        if (item.inFile) return false;
        const ObservedBytes& have = got.written[i];
        if (item.where.kind == static_cast<std::uint32_t>(ValueKind::ModuleRecord) && !have.handedOut) continue;
        if (!have.handedOut || have.inOutcome || item.bytes != have.bytes) return false;
    }
    for (std::size_t i = 0; i < call.writtenDigests.size() && i < got.digests.size(); ++i) {
        if (!got.digests[i].handedOut || call.writtenDigests[i].pages != got.digests[i].pages) return false;
    }
    for (std::size_t i = 0; i < call.pointers.size() && i < got.pointers.size(); ++i) {
        const RecordedPointer& pointer = call.pointers[i];
        const Value expected = pointer.side == PointerSide::Written
                                   ? pointer.what
                                   : Value{static_cast<std::uint32_t>(ValueKind::Null), 0, 0};
        if (!Same(expected, got.pointers[i])) return false;
    }
    if (!SameAcross(call, inner, &RecordedCall::hostCalls, kEvery, got.hostCalls, SameHostCall)) return false;
    const auto processHeap = [](const RecordedFree& freed) {
        return freed.heap == static_cast<std::uint32_t>(Heap::Process);
    };
    const auto sameFree = [](const RecordedFree& freed, const Value& block) { return Same(freed.block, block); };
    if (got.freed && !SameAcross(call, inner, &RecordedCall::freed, processHeap, *got.freed, sameFree)) return false;
    // The recorded side expects no debugger lines, so an observed list has to be empty.
    return !got.debuggerLines || got.debuggerLines->empty();
}

// The yes or no counterpart of CallComparison::Compare for two observations of the same call. The
// call supplies the number of items and, for written ones, their kind.
bool SameObservations(const RecordedCall& call, const ObservedCall& expected, const ObservedCall& got) {
    if (expected.notMade != got.notMade || expected.asked != got.asked ||
        expected.gaveBackPlaces != got.gaveBackPlaces) {
        return false;
    }
    if (!SameOptionalLists(expected.allocations, got.allocations, SameAllocation)) return false;
    if (expected.result.has_value() != got.result.has_value() ||
        (expected.result && !Same(*expected.result, *got.result))) {
        return false;
    }
    for (std::size_t i = 0; i < call.written.size() && i < expected.written.size() && i < got.written.size(); ++i) {
        if (!SameWritten(call.written[i], expected.written[i], got.written[i])) return false;
    }
    for (std::size_t i = 0; i < call.writtenDigests.size() && i < expected.digests.size() && i < got.digests.size();
         ++i) {
        const ObservedDigest& a = expected.digests[i];
        const ObservedDigest& b = got.digests[i];
        if (a.handedOut != b.handedOut || (a.handedOut && a.pages != b.pages)) return false;
    }
    for (std::size_t i = 0; i < call.pointers.size() && i < expected.pointers.size() && i < got.pointers.size(); ++i) {
        if (!Same(expected.pointers[i], got.pointers[i])) return false;
    }
    if (!std::equal(expected.hostCalls.begin(), expected.hostCalls.end(), got.hostCalls.begin(), got.hostCalls.end(),
                    SameHostCall)) {
        return false;
    }
    return SameOptionalLists(expected.freed, got.freed, static_cast<bool (*)(const Value&, const Value&)>(Same)) &&
           SameOptionalLists(expected.debuggerLines, got.debuggerLines, std::equal_to<>());
}

ReplayComparison::ReplayComparison(const CallRange& range) : range_(range) {}

void ReplayComparison::Add(const RecordedCall& call, const ObservedCall& want, const ObservedCall& have) {
    // A call outside the range leaves no trace in the kept causes either, so a difference inside
    // the range that stems from one before it is reported as a root of its own.
    if (!range_.Holds(call.sequence)) return;
    std::vector<FoundDifference> found;
    CallComparison(call, found).Compare(want, have);
    if (found.empty()) return;
    // A call that uses what an earlier difference left unlike follows from it as a whole.
    std::optional<std::size_t> callCause;
    // Looked up before this call's own identities are entered below, so a call cannot become its
    // own cause. The first broken identity decides when several are.
    for (std::uint64_t used : UsedIdentities(call)) {
        const auto broken = brokenBy_.find(used);
        if (broken != brokenBy_.end()) {
            callCause = broken->second;
            break;
        }
    }
    // What a call that follows from an earlier difference, that could not be made or that
    // cannot be compared item by item would have handed out is unlike as well: the calls on it follow from the same difference.
    const bool incomparable =
        !have.notMade.empty() || want.asked != have.asked || want.gaveBackPlaces != have.gaveBackPlaces;
    if (callCause || incomparable) {
        // Without an earlier cause this is the index that the next root added to differences_ will
        // take: with three roots so far, 3. The emplace below leaves an identity that already has
        // a cause as it is.
        const std::size_t cause = callCause ? *callCause : differences_.size();
        for (std::uint64_t made : MadeIdentities(call)) brokenBy_.emplace(made, cause);
    }
    for (FoundDifference& one : found) {
        Difference& difference = one.difference;
        std::optional<std::size_t> cause = callCause;
        // The causes are tried from the firmest to the loosest: what the whole call used, the
        // identity this difference concerns, bytes copied from an earlier unlike item, and last an
        // equal pair of unlike page lists.
        if (!cause && difference.concerns) {
            const auto broken = brokenBy_.find(*difference.concerns);
            if (broken != brokenBy_.end()) cause = broken->second;
        }
        if (!cause && one.bytes) cause = CopiedFrom(*one.bytes, unlike_);
        for (std::size_t i = 0; !cause && one.pages && i < unlikePages_.size(); ++i) {
            if (one.pages->Same(unlikePages_[i].first)) cause = unlikePages_[i].second;
        }
        // A difference without a cause becomes a root itself, at the index it gets when it is
        // pushed below. Data of a following difference is filed under its root, so a copy of a
        // copy still leads back there.
        const std::size_t root = cause ? *cause : differences_.size();
        // Kept for the later calls that may copy them: the observations go with their call.
        if (one.bytes) {
            // The new pair points into the kept copy, not the observation. Elements of the
            // container must therefore stay in place while it grows.
            const auto& kept = keptBytes_.emplace_back(*one.bytes->expected, *one.bytes->got);
            unlike_.push_back({UnlikeBytes{&kept.first, &kept.second}, root});
        }
        if (one.pages) {
            const auto& kept = keptPages_.emplace_back(*one.pages->expected, *one.pages->got);
            unlikePages_.push_back({UnlikePages{&kept.first, &kept.second}, root});
        }
        if (cause) {
            // Causes are indexes of roots, so following differences hang directly under the root
            // and do not nest.
            differences_[*cause].following.push_back(std::move(difference));
            continue;
        }
        // Entered before the push, while size() is still this difference's own index and before
        // the move takes its contents.
        if (difference.concerns) brokenBy_.emplace(*difference.concerns, differences_.size());
        differences_.push_back(std::move(difference));
    }
}

// The observation lists have one entry for each outer call, so the index advances on calls of
// depth 0 alone; what inner calls did is already part of their outer call's entry.
std::vector<Difference> Compare(const Recording& recording, const std::vector<ObservedCall>& expected,
                                const std::vector<ObservedCall>& got, const CallRange& range) {
    ReplayComparison comparison(range);
    std::size_t index = 0;
    for (const RecordedCall& call : recording.calls) {
        if (call.depth != 0) continue;
        // A side that ends early, such as a replay that stopped, ends the comparison there, and
        // the calls after it give no differences.
        if (index >= expected.size() || index >= got.size()) break;
        comparison.Add(call, expected[index], got[index]);
        ++index;
    }
    return std::move(comparison).Differences();
}

}  // namespace tolm::zgxhost

namespace tolm::zgxhost {

// The first replay changes sides: against another replay it is the expected one, while without one
// the recording is expected and the first replay is what was got.
std::vector<Difference> CompareReplays(const Recording& recording, const std::vector<ObservedCall>& first,
                                       const std::vector<ObservedCall>* against, const CallRange& range) {
    if (against) return Compare(recording, first, *against, range);
    return Compare(recording, RecordedObservations(recording), first, range);
}

}  // namespace tolm::zgxhost
