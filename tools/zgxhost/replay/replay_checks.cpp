#include "tools/zgxhost/replay/replay_checks.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/mesh_records.h"
#include "host/object_words.h"
#include "tools/zgxhost/recording/call_passes.h"
#include "tools/zgxhost/recording/value_text.h"
#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/replay/slot_caller.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

constexpr std::uint64_t kMegabyte = 1u << 20;
constexpr std::uint64_t kMemoryPerFileByte = 64;
constexpr const char* kRecordAgain = "; the file is damaged or was not written by the tracing build: record the session again";

bool Is(const Value& value, ValueKind kind) { return value.kind == static_cast<std::uint32_t>(kind); }

// Identities that the module makes: the recording numbers each kind from 1 as they appear.
bool ModuleMade(const Value& value) {
    return Is(value, ValueKind::Driver) || Is(value, ValueKind::Object) || Is(value, ValueKind::Block) ||
           Is(value, ValueKind::BlockData) || Is(value, ValueKind::ModuleRecord);
}

std::string CallText(const RecordedCall& call) {
    return "call " + std::to_string(call.sequence) + " " + SlotDescription(call.where, call.slot);
}

[[noreturn]] void Refuse(std::uint64_t at, const RecordedCall& call, const std::string& what) {
    throw MalformedRecording(at, CallText(call) + ": " + what + kRecordAgain);
}

// How far into each of the module's records and block data the module handed out bytes in
// the calls so far: a host may give them back, and the module then reads them.
using HandedOut = HandedOutBytes;

// A place where the replay writes the host's bytes before the call: a host block, which the
// replay makes as big as the recording needs, the words of a scene object that the host may
// set, or bytes that the module handed out before.
void CheckWritable(std::uint64_t at, const RecordedCall& call, const char* item, const Value& where,
                   std::uint64_t bytes, const HandedOut& handedOut) {
    if (Is(where, ValueKind::HostBlock)) return;
    if (!ModuleMade(where)) {
        Refuse(at, call,
               std::string(item) + " at " + ValueText(where) + ": the replay writes only into memory made for the session");
    }
    HostReach reach = ReachInModuleIdentity(where.kind);
    if (const auto given = handedOut.find(IdentityKey(where)); given != handedOut.end()) {
        reach.to = std::max<std::uint64_t>(reach.to, given->second);
    }
    if (where.offset < reach.from || std::uint64_t{where.offset} + bytes > reach.to) {
        Refuse(at, call,
               std::string(item) + " of " + std::to_string(bytes) + " bytes at " + ValueText(where) +
                   ", which is not among the bytes that the host may set there");
    }
}

void CheckTarget(const RecordedCall& call) {
    const ValueKind wanted = call.where == Interface::Export   ? ValueKind::Null
                             : call.where == Interface::Driver ? ValueKind::Driver
                                                               : ValueKind::Object;
    if (!Is(call.target, wanted)) {
        Refuse(TargetOffset(call), call,
               "called on " + ValueText(call.target) + ", where it is called on " +
                   std::string(kValueKindNames[static_cast<std::uint32_t>(wanted)]) +
                   (wanted == ValueKind::Null ? " (an export)" : ""));
    }
}

// The slot's parameters; none for an export.
const SlotParameters* ParametersOfCall(const RecordedCall& call) {
    return call.where == Interface::Export ? nullptr : &ParametersOf(call.where, call.slot);
}

void CheckArguments(const RecordedCall& call, const SlotParameters* parameters) {
    // ZGX_CreateDriver takes nothing, ZGX_DeleteDriver the variable that holds the driver.
    const unsigned count = parameters == nullptr ? (call.slot == 0 ? 0 : 1) : parameters->count;
    if (call.arguments.size() != count) {
        Refuse(call.argumentsAt.empty() ? call.offset : call.argumentsAt.back(), call,
               std::to_string(call.arguments.size()) + " arguments, where it takes " + std::to_string(count));
    }
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const Parameter parameter = parameters == nullptr ? Parameter::Address : parameters->kinds[i];
        const Value& argument = call.arguments[i];
        const bool fits = parameter == Parameter::Word || Is(argument, ValueKind::Null) ||
                          (parameter == Parameter::Object ? Is(argument, ValueKind::Object)
                                                          : !Is(argument, ValueKind::Number));
        // The module reads and writes such records word by word.
        if (parameter == Parameter::WordsAddress && IsIdentity(argument) && argument.offset % sizeof(std::uint32_t)) {
            Refuse(call.argumentsAt[i], call,
                   "argument " + std::to_string(i + 1) + " is " + ValueText(argument) +
                       ", not at a whole word, where the slot takes an address of words");
        }
        // The module would take its own driver, or an object, for a record of the host's words
        // there, and write over its table. (An object may be given as an untyped address: the
        // module hands its own objects to itself so.)
        if ((parameter == Parameter::Address && Is(argument, ValueKind::Driver)) ||
            (parameter == Parameter::WordsAddress &&
             (Is(argument, ValueKind::Driver) || Is(argument, ValueKind::Object)))) {
            Refuse(call.argumentsAt[i], call,
                   "argument " + std::to_string(i + 1) + " is " + ValueText(argument) +
                       ", the module's own, where the slot takes an address of the host's memory");
        }
        if (!fits) {
            Refuse(call.argumentsAt[i], call,
                   "argument " + std::to_string(i + 1) + " is " + ValueText(argument) + ", where the slot takes " +
                       (parameter == Parameter::Object ? "a scene object" : "an address"));
        }
    }
}

// The module's records by IdentityKey, each with the bytes that the slots handing it out make
// it: none for a text, which is as long as the module made it.
using RecordSizes = ModuleRecordSizes;

// A module record is what a slot that hands out a record answered; its size is its type's.
void NoteRecordSize(const RecordedCall& call, RecordSizes& sizes) {
    if (!call.result || !Is(*call.result, ValueKind::ModuleRecord)) return;
    const HandedOutRecord record = RecordHandedOut(call.where, call.slot);
    if (record.shape == HandedOutRecord::Shape::None) {
        Refuse(call.offset, call, "answered " + ValueText(*call.result) + ", where the slot hands out no record");
    }
    const std::optional<std::uint32_t> bytes =
        record.shape == HandedOutRecord::Shape::Fixed ? std::optional(record.bytes) : std::nullopt;
    const auto [known, first] = sizes.emplace(IdentityKey(*call.result), bytes);
    if (!first && known->second != bytes) {
        Refuse(call.offset, call, "answered " + ValueText(*call.result) + ", which another slot handed out as a " +
                                      "record of another size");
    }
}

// `unsizedRecordReach`, where a part's checks keep it.
void CheckReadsAndPointers(const RecordedCall& call, const RecordSizes& recordSizes, HandedOut& handedOut,
                           std::map<std::uint64_t, std::uint64_t>* unsizedRecordReach) {
    for (const RecordedBytes& read : call.reads) {
        CheckWritable(read.at, call, "a read", read.where, read.Size(), handedOut);
    }
    for (const RecordedPointer& pointer : call.pointers) {
        if (pointer.side == PointerSide::Read) {
            CheckWritable(pointer.at, call, "a pointer word read", pointer.where, sizeof(std::uint32_t), handedOut);
            // Written astride two words, it would leave the module a pointer that no host made.
            if (pointer.where.offset % sizeof(std::uint32_t)) {
                Refuse(pointer.at, call, "a pointer word read at " + ValueText(pointer.where) + ", not at a whole word");
            }
            if (Is(pointer.what, ValueKind::Number)) {
                Refuse(pointer.at, call, "a pointer word read that holds the plain number " + ValueText(pointer.what));
            }
            // The host's pointers lead to its records and arrays, all of 32-bit words.
            if (IsIdentity(pointer.what) && pointer.what.offset % sizeof(std::uint32_t)) {
                Refuse(pointer.at, call, "a pointer word read that leads to " + ValueText(pointer.what) +
                                             ", not at a whole word");
            }
            continue;
        }
        // The replay looks at the word that the module wrote there.
        if (Is(pointer.where, ValueKind::HostBlock)) continue;
        const HostReach reach = ModuleMade(pointer.where) ? ReachInModuleIdentity(pointer.where.kind) : HostReach{0, 0};
        if (pointer.where.offset < reach.from ||
            std::uint64_t{pointer.where.offset} + sizeof(std::uint32_t) > reach.to) {
            Refuse(pointer.at, call, "a pointer word written at " + ValueText(pointer.where) +
                                         ", which is not among the words that the host may look at");
        }
    }
    // The replay reads what the module gave back where the module made it: no further than
    // the module's object and block records, or a block's entries as allocated.
    for (const RecordedBytes& written : call.written) {
        const std::uint64_t end = std::uint64_t{written.where.offset} + written.Size();
        std::optional<std::uint64_t> room;
        if (Is(written.where, ValueKind::Object) || Is(written.where, ValueKind::Block)) {
            room = ReachInModuleIdentity(written.where.kind).to;
        } else if (Is(written.where, ValueKind::BlockData)) {
            room = 0;
            for (const RecordedAllocation& allocation : call.allocations) {
                if (IdentityKey(allocation.given) == IdentityKey(written.where)) room = allocation.bytes;
            }
            if (const auto given = handedOut.find(IdentityKey(written.where)); given != handedOut.end()) {
                room = std::max(*room, given->second);
            }
        } else if (Is(written.where, ValueKind::ModuleRecord)) {
            // A text may be of any length; a record of the interface is no longer than its type.
            if (const auto size = recordSizes.find(IdentityKey(written.where)); size != recordSizes.end()) {
                room = size->second;
            } else if (unsizedRecordReach != nullptr) {
                std::uint64_t& reach = (*unsizedRecordReach)[IdentityKey(written.where)];
                reach = std::max(reach, end);
            }
        }
        if (room && end > *room) {
            Refuse(written.at, call, std::to_string(written.Size()) + " bytes given back at " +
                                         ValueText(written.where) + ", past the " + std::to_string(*room) +
                                         " bytes that the module made there");
        }
        if (!ModuleMade(written.where) || Is(written.where, ValueKind::Object) || Is(written.where, ValueKind::Block)) {
            continue;
        }
        std::uint64_t& reach = handedOut[IdentityKey(written.where)];
        reach = std::max(reach, std::uint64_t{written.where.offset} + written.Size());
    }
}

// Each value of the call with the place in the file that names it best, and whether it is a
// place in an identity's memory (where bytes or a word lie) rather than the identity itself.
struct PlacedValue {
    Value value;
    std::uint64_t at;
    bool place = false;
};

// Each placed value of the call that is an identity, in turn: no list made for a call, and
// most values, numbers, cost no visit.
template <typename Visit>
void ForEachPlacedIdentity(const RecordedCall& call, Visit visit) {
    const auto placed = [&visit](const Value& value, std::uint64_t at, bool place = false) {
        if (IsIdentity(value)) visit(PlacedValue{value, at, place});
    };
    placed(call.target, TargetOffset(call));
    for (std::size_t i = 0; i < call.arguments.size(); ++i) placed(call.arguments[i], call.argumentsAt[i]);
    if (call.result) placed(*call.result, call.offset);
    for (const RecordedBytes& read : call.reads) placed(read.where, read.at, true);
    for (const RecordedBytes& written : call.written) placed(written.where, written.at, true);
    for (const RecordedPointer& pointer : call.pointers) {
        placed(pointer.where, pointer.at, true);
        placed(pointer.what, pointer.at);
    }
    for (const HostLibraryCall& host : call.hostCalls) {
        placed(host.first, call.offset);
        placed(host.second, call.offset);
    }
    for (const RecordedAllocation& allocation : call.allocations) placed(allocation.given, call.offset);
    for (const RecordedFree& freed : call.freed) placed(freed.block, freed.at);
}

// Whether the call names no identity but its target and carries no items: numbers in, a
// number or nothing out. Of the checks, only the target's and the arguments' apply to it.
bool NamesOnlyItsTarget(const RecordedCall& call) {
    bool only = true;
    ForEachValue(call, [&only](ValueRole role, const Value& value, const auto&, std::uint64_t) {
        only &= role == ValueRole::Target ||
                ((role == ValueRole::Argument || role == ValueRole::Result) && !IsIdentity(value));
    });
    return only;
}

// Most identities are the driver or object that earlier calls named, and cost no more than
// this: one named before, at its start, is counted and no higher than the highest, and was
// within the first pass's count. Inline here, as a member of the class it would not be.
[[gnu::always_inline]] inline bool NamedBefore(const ReplayFacts& facts, const ReplayFacts* first, const Value& value,
                                               bool place) {
    return ModuleMade(value) && (place || value.offset == 0) &&
           facts.ordinals[value.kind].seen.Contains(value.ordinal) &&
           (!first || value.ordinal <= first->ordinals[value.kind].seen.Count());
}

[[noreturn]] void Changed(std::uint64_t at, const RecordedCall& call) {
    throw MalformedRecording(at, CallText(call) +
                                     ": the recording changed since zgxhost first checked it (something wrote it "
                                     "meanwhile); replay it again once nothing writes it");
}

}  // namespace

std::uint64_t HostMemoryBound(std::uint64_t fileBytes) { return kMegabyte + kMemoryPerFileByte * fileBytes; }

HostReach ReachInModuleIdentity(std::uint32_t kind) {
    switch (static_cast<ValueKind>(kind)) {
        case ValueKind::Object: return {kObjectWordsAt, kObjectWordsAt + sizeof(ObjectWords)};
        case ValueKind::Block: return {0, sizeof(VertexBlock)};
        default: return {0, 0};
    }
}

CallCheck::CallCheck(std::uint64_t fileBytes, const ReplayFacts* first) : first_(first) { facts_.fileBytes = fileBytes; }

CallCheck CallCheck::OfPart(std::uint64_t fileBytes) {
    CallCheck check(fileBytes);
    check.part_ = true;
    return check;
}

void CallCheck::Check(const RecordedCall& call) {
    const SlotParameters* parameters = ParametersOfCall(call);
    CheckTarget(call);
    CheckArguments(call, parameters);
    // Most calls, nearly all of the engine's loop, name only their target: they pay for none
    // of the rest.
    if (!NamesOnlyItsTarget(call)) return CheckItems(call, parameters);
    if (IsIdentity(call.target) && !NamedBefore(facts_, first_, call.target, false)) {
        CheckOrdinal(call, call.target, TargetOffset(call), false);
    }
}

void CallCheck::CheckItems(const RecordedCall& call, const SlotParameters* parameters) {
    NoteRecordSize(call, recordSizes_);
    // Most calls carry no bytes.
    if (!call.reads.empty() || !call.pointers.empty() || !call.written.empty()) {
        CheckReadsAndPointers(call, recordSizes_, handedOut_, part_ ? &unsizedRecordReach_ : nullptr);
    }
    CheckOrdinals(call);
    CheckHostReach(call, parameters);
    for (const RecordedAllocation& allocation : call.allocations) {
        if (!IsIdentity(allocation.given)) continue;
        if (first_ && !first_->allocated.contains(IdentityKey(allocation.given))) Changed(call.offset, call);
        facts_.allocated.insert(IdentityKey(allocation.given));
    }
}

// Ordinals count from 1 in each kind as the identities appear, so a module-made identity of
// an ordinal past the number of its kind's identities is one the module never made: found at
// the end, at the first value past that number, which raised its kind's highest ordinal.
void CallCheck::CheckOrdinals(const RecordedCall& call) {
    ForEachPlacedIdentity(call, [&](const PlacedValue& placed) {
        if (!NamedBefore(facts_, first_, placed.value, placed.place)) {
            CheckOrdinal(call, placed.value, placed.at, placed.place);
        }
    });
}

// `place`: whether the value is a place in the identity's memory rather than the identity.
void CallCheck::CheckOrdinal(const RecordedCall& call, const Value& value, std::uint64_t at, bool place) {
    if (value.ordinal == 0) Refuse(at, call, ValueText(value) + ": ordinals count from 1");
    if (!ModuleMade(value)) return;
    // The module hands out its records, blocks and objects by their start: the replay binds
    // each to the address that the module gives.
    if (!place && value.offset != 0) {
        Refuse(at, call, ValueText(value) + " is inside a record of the module's, where the recording names the "
                                            "record itself");
    }
    // A module-made kind is one of the kinds, so it indexes them.
    ReplayFacts::Ordinals& kind = facts_.ordinals[value.kind];
    kind.seen.Insert(value.ordinal);
    if (first_ && value.ordinal > first_->ordinals[value.kind].seen.Count()) Changed(at, call);
    if (kind.highest.empty() || value.ordinal > kind.highest.back().value.ordinal) {
        kind.highest.push_back({value, at, call.sequence, call.where, call.slot});
    }
}

// A host block is as big as the heap says the host made it, and as the furthest byte that a
// call reads, is given or points at there; all of them within HostMemoryBound.
void CallCheck::CheckHostReach(const RecordedCall& call) { CheckHostReach(call, ParametersOfCall(call)); }

void CallCheck::CheckHostReach(const RecordedCall& call, const SlotParameters* parameters) {
    // Only a host block costs a call.
    ForEachValue(call, [&](ValueRole, const Value& where, std::optional<std::size_t> bytes, std::uint64_t at) {
        if (bytes && Is(where, ValueKind::HostBlock)) Reach(call, at, where, *bytes);
    });
    // A slot that takes an address of words may read or write the word there, whatever the
    // recording shows of it.
    if (parameters == nullptr || parameters->wordsAddresses == 0 || call.arguments.size() != parameters->count) return;
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        if ((parameters->wordsAddresses >> i & 1) && Is(call.arguments[i], ValueKind::HostBlock)) {
            Reach(call, call.argumentsAt[i], call.arguments[i], sizeof(std::uint32_t));
        }
    }
}

// The host block at `where` reaches `bytes` further.
void CallCheck::Reach(const RecordedCall& call, std::uint64_t at, const Value& where, std::uint64_t bytes) {
    const std::uint64_t end = std::uint64_t{where.offset} + bytes;
    std::size_t& size = facts_.hostBlockSizes[IdentityKey(where)];
    if (end <= size) return;
    if (first_) {
        const auto known = first_->hostBlockSizes.find(IdentityKey(where));
        if (known == first_->hostBlockSizes.end() || end > known->second) Changed(at, call);
    }
    hostTotal_ += end - size;
    const std::uint64_t bound = HostMemoryBound(facts_.fileBytes);
    if (hostTotal_ > bound) {
        Refuse(at, call,
               ValueText(where) + " would take the host's blocks to " + std::to_string(hostTotal_) +
                   " bytes, more than a recording of " + std::to_string(facts_.fileBytes) + " bytes can describe (" +
                   std::to_string(bound) + ")");
    }
    size = static_cast<std::size_t>(end);
}

ReplayFacts CallCheck::Finish() {
    for (const ReplayFacts::Ordinals& ordinals : facts_.ordinals) {
        for (const ReplayFacts::Ordinals::Highest& highest : ordinals.highest) {
            if (highest.value.ordinal <= ordinals.seen.Count()) continue;
            throw MalformedRecording(highest.at, "call " + std::to_string(highest.sequence) + " " +
                                                     SlotDescription(highest.where, highest.slot) + ": " +
                                                     ValueText(highest.value) + ", but the recording has only " +
                                                     std::to_string(ordinals.seen.Count()) +
                                                     " of its kind: the module never made it" + kRecordAgain);
        }
    }
    return std::move(facts_);
}

bool CallCheck::Join(const CallCheck& later, std::uint32_t sequenceBefore) {
    // Only a part's checks keep what is asked of them here.
    if (!later.part_ || first_ != nullptr) return false;
    // What the later calls gave back in a record that one of these calls handed out is bounded
    // by that record's size, as the calls here would have found it.
    for (const auto& [key, reach] : later.unsizedRecordReach_) {
        const auto size = recordSizes_.find(key);
        if (size != recordSizes_.end() && size->second && reach > *size->second) return false;
    }
    // A record handed out again is of the size it was handed out with.
    for (const auto& [key, bytes] : later.recordSizes_) {
        const auto known = recordSizes_.find(key);
        if (known != recordSizes_.end() && known->second != bytes) return false;
    }
    // The host's blocks, all of them together, within the bound: they only grow, so the total
    // at the end is the highest that any call took them to.
    std::uint64_t total = hostTotal_;
    for (const auto& [key, size] : later.facts_.hostBlockSizes) {
        const auto known = facts_.hostBlockSizes.find(key);
        const std::size_t before = known == facts_.hostBlockSizes.end() ? 0 : known->second;
        if (size > before) total += size - before;
    }
    if (total > HostMemoryBound(facts_.fileBytes)) return false;
    // Each kind's ordinals, walked from 1 to the highest: one far past their number would be
    // refused at the end anyway.
    for (const ReplayFacts::Ordinals& ordinals : later.facts_.ordinals) {
        if (!ordinals.highest.empty() && ordinals.highest.back().value.ordinal > 2 * ordinals.seen.Count() + 64) {
            return false;
        }
    }
    for (std::size_t kind = 0; kind < facts_.ordinals.size(); ++kind) {
        ReplayFacts::Ordinals& ordinals = facts_.ordinals[kind];
        const ReplayFacts::Ordinals& taken = later.facts_.ordinals[kind];
        if (taken.highest.empty()) continue;
        for (std::uint32_t ordinal = 1; ordinal <= taken.highest.back().value.ordinal; ++ordinal) {
            if (taken.seen.Contains(ordinal)) ordinals.seen.Insert(ordinal);
        }
        for (ReplayFacts::Ordinals::Highest highest : taken.highest) {
            if (!ordinals.highest.empty() && highest.value.ordinal <= ordinals.highest.back().value.ordinal) continue;
            highest.sequence += sequenceBefore;
            ordinals.highest.push_back(highest);
        }
    }
    hostTotal_ = total;
    for (const auto& [key, size] : later.facts_.hostBlockSizes) {
        std::size_t& known = facts_.hostBlockSizes[key];
        known = std::max(known, size);
    }
    facts_.allocated.insert(later.facts_.allocated.begin(), later.facts_.allocated.end());
    for (const auto& [key, reach] : later.handedOut_) {
        std::uint64_t& known = handedOut_[key];
        known = std::max(known, reach);
    }
    recordSizes_.insert(later.recordSizes_.begin(), later.recordSizes_.end());
    return true;
}

ReplayFacts CheckReplayable(CallPasses& passes) {
    CallCheck check(passes.Head().fileBytes);
    passes.Begin();
    for (RecordedCall call; passes.Next(call);) check.Check(call);
    return check.Finish();
}

void CheckReplayable(const Recording& recording) {
    RecordingPasses passes(recording);
    CheckReplayable(passes);
}

std::map<std::uint64_t, std::size_t> HostBlockSizes(const Recording& recording) {
    CallCheck check(recording.fileBytes);
    for (const RecordedCall& call : recording.calls) check.CheckHostReach(call);
    return check.Finish().hostBlockSizes;
}

}  // namespace tolm::zgxhost
