/*
 * Turns the host-made calls of two recordings into text-labelled observations and gives both lists
 * to Compare. The helpers build what a call asked and where it gave bytes back, with identities in
 * place of raw addresses. Calls that the module made itself (depth other than 0) are not compared
 * on their own: their text is folded into the host's call that follows them. RunDiff checks the
 * slot lists first, then compares, then adds one difference if either side has calls left over.
 * The differences alone decide the exit status; notes are only reported.
 */
#include "tools/zgxhost/replay/recording_diff.h"

#include <cstdio>
#include <vector>

#include "host/recording_format.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/value_text.h"
#include "tools/zgxhost/replay/comparison.h"
#include "tools/zgxhost/replay/difference_report.h"
#include "tools/zgxhost/replay/verb_outcome.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

// Enough bytes to tell two items apart on one line; the rest go into a hash.
constexpr std::size_t kShownBytes = 32;

// Up to 32 bytes the hex is the whole text. A longer item, say 40 bytes, shows its length, the
// limited hex and a hash in brackets, so that a change past the shown part still makes the texts
// differ.
std::string BytesText(const RecordedCall& call, PointerSide side, const RecordedBytes& item) {
    std::string text = std::to_string(item.bytes.size()) + " bytes " + BytesHex(call, side, &item.where, item.bytes,
                                                                                 kShownBytes);
    if (item.bytes.size() <= kShownBytes) return text;
    // The pointer words stand as they are printed, so the hash covers the text of every byte.
    std::uint32_t hash = HashText(2166136261u, BytesHex(call, side, &item.where, item.bytes, item.bytes.size()));
    // The digest takes 12 chars with its terminator: a space, two brackets and eight hex digits. A
    // longer format needs a larger buffer.
    char digest[16];
    std::snprintf(digest, sizeof digest, " (%08x)", hash);
    return text + digest;
}

// Only a call on the object interface names its target, as in "object slot 11 DoCommand of object
// 3(15, null)". A call without arguments ends in "()".
std::string CallText(const RecordedCall& call) {
    std::string text = SlotDescription(call.where, call.slot);
    if (call.where == Interface::Object) text += " of " + ValueText(call.target);
    text += "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) text += (i == 0 ? "" : ", ") + ValueText(call.arguments[i]);
    return text + ")";
}

// What the host asked: the slot, its target and arguments, and the host's bytes that it read,
// their pointers by identity.
std::vector<std::pair<std::string, std::string>> Asked(const RecordedCall& call) {
    std::vector<std::pair<std::string, std::string>> parts{{"the host's call", CallText(call)}};
    for (const RecordedBytes& read : call.reads) {
        parts.emplace_back("read " + ValueText(read.where), BytesText(call, PointerSide::Read, read));
    }
    for (const RecordedEntries& entries : call.entries) {
        parts.emplace_back("entries at " + ValueText(entries.where),
                           std::to_string(entries.stride) + " bytes apart, " +
                               BytesText(call, PointerSide::Read, {entries.where, entries.bytes, entries.at}));
    }
    // Pointers of the written side are left out here, since they belong to what the call gave
    // back; GaveBackPlaces takes those.
    for (const RecordedPointer& pointer : call.pointers) {
        if (pointer.side == PointerSide::Read) parts.emplace_back("pointer read at " + ValueText(pointer.where), ValueText(pointer.what));
    }
    return parts;
}

// Where the call gave back how many bytes, and which of its words are pointers.
std::string GaveBackPlaces(const RecordedCall& call) {
    std::string text;
    for (const RecordedBytes& written : call.written) {
        text += (text.empty() ? "" : ", ") + std::to_string(written.bytes.size()) + " bytes at " + ValueText(written.where);
    }
    // Here only the length and place are told, not the digest itself: this text says where bytes
    // went, not what they were.
    for (const RecordedDigest& digest : call.writtenDigests) {
        text += (text.empty() ? "" : ", ") + std::to_string(digest.bytes) + " bytes kept as digests at " +
                ValueText(digest.where);
    }
    for (const RecordedPointer& pointer : call.pointers) {
        if (pointer.side == PointerSide::Written) text += ", a pointer at " + ValueText(pointer.where);
    }
    return text.empty() ? "nothing" : text;
}

// The recording's calls of depth 0 as observations, each with what cannot differ for its items
// to be compared: the calls that the module made inside it come first in its places.
std::vector<ObservedCall> Observations(const Recording& recording) {
    // The index below counts calls of depth 0 only, so it relies on RecordedObservations giving
    // one entry for each of them, in file order. A change to which calls that function takes must
    // be made here too.
    std::vector<ObservedCall> observations = RecordedObservations(recording);
    std::string inner;
    std::size_t index = 0;
    for (const RecordedCall& call : recording.calls) {
        // A module's own call stands in the recording before the host's call that it was made
        // inside, so its text waits in `inner` for the next call of depth 0. Own calls after the
        // last host's call reach no observation.
        if (call.depth != 0) {
            inner += "the module's call " + CallText(call) + " gave back " + GaveBackPlaces(call) + "; ";
            continue;
        }
        observations[index].asked = Asked(call);
        observations[index].gaveBackPlaces = inner + GaveBackPlaces(call);
        // Without this, the next host's call would also carry the own calls of this one.
        inner.clear();
        ++index;
    }
    return observations;
}

// The pointers lead into the recording's own calls, so the recording must outlive the list and its
// calls must not be changed meanwhile.
std::vector<const RecordedCall*> HostMadeCalls(const Recording& recording) {
    std::vector<const RecordedCall*> calls;
    for (const RecordedCall& call : recording.calls) {
        if (call.depth == 0) calls.push_back(&call);
    }
    return calls;
}

// The calls that only one of the two holds: one difference at the first, the count of the rest.
std::optional<Difference> ExtraCalls(const std::vector<const RecordedCall*>& first,
                                     const std::vector<const RecordedCall*>& second) {
    if (first.size() == second.size()) return std::nullopt;
    const bool inFirst = first.size() > second.size();
    const std::vector<const RecordedCall*>& longer = inFirst ? first : second;
    // The first call past the common length is the one shown. With 5 calls against 8, that is the
    // call at index 5, and `more` is 8 - 5 - 1 = 2. The sizes differ here, so the index is within
    // the longer list.
    const std::size_t common = std::min(first.size(), second.size());
    const RecordedCall& call = *longer[common];
    const std::size_t more = longer.size() - common - 1;
    std::string field = "the host's call";
    if (more != 0) field += " (and " + std::to_string(more) + " more after it)";
    return Difference{call.sequence, SlotDescription(call.where, call.slot), field,
                      inFirst ? CallText(call) : "none", inFirst ? "none" : CallText(call), {}, {}};
}

// A recording that is cut short gets that note alone, even if it has no end record either. An
// empty string means that there is nothing to note.
std::string RecordingNote(const char* which, const std::string& path, const Recording& recording) {
    if (recording.cutAt) {
        return std::string("the ") + which + " recording '" + path + "' is cut short at byte offset " +
               std::to_string(*recording.cutAt) + ": its whole calls were compared";
    }
    if (!recording.ended) {
        return std::string("the ") + which + " recording '" + path +
               "' has no end record (the host did not unload the module)";
    }
    return "";
}

}  // namespace

int RunDiff(const std::string& firstPath, const std::string& secondPath, bool json) {
    // The paths go in before the recordings are read, so the document names both even when reading
    // one throws.
    Report document = VerbDocument("diff");
    document["first"] = firstPath;
    document["second"] = secondPath;
    return RunVerb(json, document, [&] {
        const Recording first = ReadNamedRecording(firstPath);
        const Recording second = ReadNamedRecording(secondPath);
        // This comes before any comparison because slots are compared by number, and a number can
        // mean another function under another slot list.
        if (first.slotListHash != second.slotListHash) {
            throw VerbInputError("recordings '" + firstPath + "' and '" + secondPath +
                                     "' were made against other slot lists (tolms of other interfaces): their slots "
                                     "cannot be compared number for number",
                                 std::nullopt);
        }
        std::vector<Difference> differences = Compare(first, Observations(first), Observations(second), CallRange{});
        const std::vector<const RecordedCall*> firstCalls = HostMadeCalls(first);
        const std::vector<const RecordedCall*> secondCalls = HostMadeCalls(second);
        // However many calls are left over, they add one difference: 10 calls against 13 give
        // "(and 2 more after it)".
        if (std::optional<Difference> extra = ExtraCalls(firstCalls, secondCalls)) differences.push_back(*extra);
        std::vector<std::string> notes;
        if (first.moduleVersion != second.moduleVersion) {
            notes.push_back("recorded by other tolms: " + first.moduleVersion + " and " + second.moduleVersion);
        }
        for (const std::string& note :
             {RecordingNote("first", firstPath, first), RecordingNote("second", secondPath, second)}) {
            if (!note.empty()) notes.push_back(note);
        }
        // Counts pairs of host's calls. The module's own calls and those that only one recording
        // holds are not in it.
        const std::size_t compared = std::min(firstCalls.size(), secondCalls.size());
        const int status = differences.empty() ? kChecksHeld : kCheckFailed;
        document["callsCompared"] = compared;
        Report list = Report::array();
        for (const Difference& difference : differences) list.push_back(DifferenceDocument(difference, "first", "second"));
        document["differences"] = list;
        document["notes"] = notes;
        // The document is complete by now, and text printed to the same output would spoil the
        // JSON.
        if (json) return status;
        for (const Difference& difference : differences) PrintNamedDifference(difference, "", "first", "second");
        for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
        if (differences.empty()) {
            std::printf("%zu calls compared, no difference\n", compared);
        } else {
            std::printf("%zu calls compared, %zu %s\n", compared, differences.size(),
                        differences.size() == 1 ? "difference" : "differences");
        }
        return status;
    });
}

}  // namespace tolm::zgxhost
