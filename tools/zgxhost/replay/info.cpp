/*
 * Reads a whole recording, counts its calls by slot and pairs the module's allocations with their
 * frees, then reports the result as JSON or text. Summarise gathers the counts and lifetimes, and
 * Describe turns them, with the recording's header, into the document. PrintText reads only that
 * document, so the text and the JSON tell the same facts, and it must run after Describe has set
 * the keys. The position of a kind in kLiveKinds ties together the lifetimes, the document's
 * `madeAndReleased` and the printed lines.
 */
#include "tools/zgxhost/replay/info.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "host/recording_format.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/value_text.h"
#include "tools/zgxhost/replay/verb_outcome.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

// What the module makes and the host must see given back: each is made by an allocation of
// the module's and released by its free.
struct LiveKind {
    ValueKind kind;
    const char* name;    // as the JSON names it
    const char* plural;  // in the text
};
// The order matters: an index into this table also picks the map in Summary::lifetimes and the
// entry in `madeAndReleased`.
constexpr LiveKind kLiveKinds[] = {
    {ValueKind::Driver, "driver", "drivers"},
    {ValueKind::Object, "object", "scene objects"},
    {ValueKind::Block, "vertex block", "vertex blocks"},
};

struct CallPlace {
    std::uint32_t call;
    std::string slot;
};

// `released` stays empty for as long as no free has been seen, which is what puts the item among
// those live at the end.
struct Lifetime {
    CallPlace made;
    std::optional<CallPlace> released;
};

struct Summary {
    // By interface and slot, so that the list comes in slot order.
    std::map<std::pair<unsigned, unsigned>, std::size_t> callsPerSlot;
    // Calls of a depth other than 0; they are counted in callsPerSlot as well, so this is a part
    // of the total and not an addition to it.
    std::size_t madeByModule = 0;
    // Per live kind, by ordinal.
    std::map<std::uint32_t, Lifetime> lifetimes[std::size(kLiveKinds)];
};

// The index in kLiveKinds of the value's kind, or none for a kind whose lifetime is not followed
// here.
std::optional<std::size_t> LiveKindOf(const Value& value) {
    for (std::size_t i = 0; i < std::size(kLiveKinds); ++i) {
        if (value.kind == static_cast<std::uint32_t>(kLiveKinds[i].kind)) return i;
    }
    return std::nullopt;
}

// Goes through the calls once, in recorded order. An object of ordinal 3 allocated in call 10 and
// freed in call 25 gets one Lifetime, made at 10 and released at 25; without the free it counts as
// made and is listed as live.
Summary Summarise(const Recording& recording) {
    Summary summary;
    for (const RecordedCall& call : recording.calls) {
        ++summary.callsPerSlot[{static_cast<unsigned>(call.where), call.slot}];
        if (call.depth != 0) ++summary.madeByModule;
        const CallPlace place{call.sequence, SlotDescription(call.where, call.slot)};
        // Made by the module's allocation, not by a first appearance: a block that the host
        // made itself and hung on an object is the host's to give back.
        for (const RecordedAllocation& allocation : call.allocations) {
            const std::optional<std::size_t> kind = LiveKindOf(allocation.given);
            // Only an identity at offset 0 stands for the whole item; one with another offset
            // points inside it and starts no lifetime. The emplace keeps the first Lifetime if an
            // ordinal comes up again.
            if (kind && allocation.given.offset == 0) {
                summary.lifetimes[*kind].emplace(allocation.given.ordinal, Lifetime{place, {}});
            }
        }
        // Frees come after the same call's allocations, so that an item both made and freed within
        // one call finds its Lifetime and counts as released.
        for (const RecordedFree& freed : call.freed) {
            const std::optional<std::size_t> kind = LiveKindOf(freed.block);
            if (!kind || freed.block.offset != 0) continue;
            const auto made = summary.lifetimes[*kind].find(freed.block.ordinal);
            // A free of something that no earlier allocation in the recording made is passed over,
            // so released can never exceed made.
            if (made != summary.lifetimes[*kind].end()) made->second.released = place;
        }
    }
    return summary;
}

Report PlaceDocument(const CallPlace& place) { return {{"call", place.call}, {"slot", place.slot}}; }

// Fills the keys that PrintText later reads back by name and type: a key renamed or retyped here
// must change there too.
void Describe(const Recording& recording, const Summary& summary, Report& document) {
    document["formatVersion"] = std::to_string(recording.majorVersion) + "." + std::to_string(recording.minorVersion);
    document["moduleVersion"] = recording.moduleVersion;
    document["processId"] = recording.processId;
    // Slots are stored as numbers, so their names are right only if the recording was made against
    // the same slot lists as this build's.
    document["slotListsMatch"] = recording.slotListHash == SlotListHash();
    document["complete"] = recording.ended;
    // Null when the recording is not cut. Both arms are made a Report because a conditional needs
    // one common type.
    document["cutAt"] = recording.cutAt ? Report(*recording.cutAt) : Report(nullptr);
    document["calls"] = recording.calls.size();
    document["callsMadeByModule"] = summary.madeByModule;
    // Made an array from the start, so that an empty list is written as [] and not as null; the
    // same goes for the two below.
    Report slots = Report::array();
    for (const auto& [slot, count] : summary.callsPerSlot) {
        slots.push_back({{"slot", SlotDescription(static_cast<Interface>(slot.first), slot.second)}, {"calls", count}});
    }
    document["slots"] = slots;
    Report kinds = Report::array();
    Report live = Report::array();
    // One pass per kind splits its lifetimes: the released are only counted, while each of the
    // others gets its own entry in `live`. With 5 made and 3 released, two entries are added.
    for (std::size_t i = 0; i < std::size(kLiveKinds); ++i) {
        std::size_t released = 0;
        for (const auto& [ordinal, lifetime] : summary.lifetimes[i]) {
            if (lifetime.released) {
                ++released;
                continue;
            }
            live.push_back({{"kind", kLiveKinds[i].name},
                            {"identity", ValueText({static_cast<std::uint32_t>(kLiveKinds[i].kind), ordinal, 0})},
                            {"made", PlaceDocument(lifetime.made)}});
        }
        kinds.push_back({{"kind", kLiveKinds[i].name}, {"made", summary.lifetimes[i].size()}, {"released", released}});
    }
    document["madeAndReleased"] = kinds;
    document["liveAtEnd"] = live;
}

void PrintText(const std::string& path, const Report& document) {
    std::printf("recording '%s': format %s, recorded by tolm %s in host process %u%s\n", path.c_str(),
                document["formatVersion"].get<std::string>().c_str(),
                document["moduleVersion"].get<std::string>().c_str(), document["processId"].get<unsigned>(),
                document["slotListsMatch"].get<bool>() ? ""
                                                        : "; made against other slot lists than this zgxhost's "
                                                          "(replay it with the zgxhost of the release that recorded it)");
    const std::size_t calls = document["calls"].get<std::size_t>();
    // The cut is asked about first, since it tells more than a missing end record does; `complete`
    // decides only for a recording that is not cut.
    if (!document["cutAt"].is_null()) {
        std::printf("cut short at byte offset %llu (the host crashed or was killed), after its %zu whole calls\n",
                    document["cutAt"].get<unsigned long long>(), calls);
    } else if (!document["complete"].get<bool>()) {
        std::printf("incomplete: no end record after its %zu calls (the host did not unload the module)\n", calls);
    } else {
        std::printf("complete: %zu calls, then the end record (the host unloaded the module)\n", calls);
    }
    std::printf("calls per slot (%zu made by the module itself inside another call):\n",
                document["callsMadeByModule"].get<std::size_t>());
    for (const Report& slot : document["slots"]) {
        std::printf("  %6zu  %s\n", slot["calls"].get<std::size_t>(), slot["slot"].get<std::string>().c_str());
    }
    std::printf("made and released by the module:\n");
    for (std::size_t i = 0; i < std::size(kLiveKinds); ++i) {
        // Describe adds one entry per kind in table order, so the same index finds the plural
        // name, which the document does not hold.
        const Report& kind = document["madeAndReleased"][i];
        std::printf("  %s: %zu made, %zu released\n", kLiveKinds[i].plural, kind["made"].get<std::size_t>(),
                    kind["released"].get<std::size_t>());
    }
    if (document["liveAtEnd"].empty()) {
        std::printf("still live at the end: nothing\n");
        return;
    }
    std::printf("still live at the end:\n");
    for (const Report& live : document["liveAtEnd"]) {
        std::printf("  %s, made in call %u %s\n", live["identity"].get<std::string>().c_str(),
                    live["made"]["call"].get<unsigned>(), live["made"]["slot"].get<std::string>().c_str());
    }
}

}  // namespace

int RunInfo(const std::string& path, bool json) {
    Report document = VerbDocument("info");
    // Set before the recording is read, so the document already names the path if the reading
    // throws.
    document["recording"] = path;
    // The lambda fills the same `document` that RunVerb was handed, by reference, and does so
    // whether or not JSON is wanted, since the text is printed from it.
    return RunVerb(json, document, [&] {
        const Recording recording = ReadNamedRecording(path);
        Describe(recording, Summarise(recording), document);
        if (!json) PrintText(path, document);
        return kChecksHeld;
    });
}

}  // namespace tolm::zgxhost
