#include "tools/zgxhost/replay/replay_child.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "host/camera_desc.h"
#include "host/collision_records.h"
#include "host/driver_interface.h"
#include "host/mesh_records.h"
#include "host/object_interface.h"
#include "host/object_words.h"
#include "host/recording_format.h"
#include "host/settings_block.h"
#include "host/setup_record.h"
#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/child/child_channel.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/recording/value_text.h"
#include "tools/zgxhost/replay/debugger_lines.h"
#include "tools/zgxhost/replay/host_side.h"
#include "tools/zgxhost/replay/in_order_matching.h"
#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/replay/put_back_guard.h"
#include "tools/zgxhost/replay/replay_checks.h"
#include "tools/zgxhost/replay/replay_environment.h"
#include "tools/zgxhost/replay/replay_facts_file.h"
#include "tools/zgxhost/replay/replay_identities.h"
#include "tools/zgxhost/replay/replay_process.h"
#include "tools/zgxhost/replay/slot_caller.h"
#include "tools/zgxhost/replay/vertex_entries.h"
#include "tools/zgxhost/session/host_library_record.h"
#include "tools/zgxhost/session/load_crash_watch.h"
#include "tools/zgxhost/system/file_identity.h"
#include "tools/zgxhost/system/platform_io.h"

#if !defined(_WIN32)
#include "tools/zgxhost/child/crash_handler.h"
#endif

namespace tolm::zgxhost {
namespace {

using namespace recording;

class Replayer {
public:
    Replayer(const ReplayFacts& facts, CallPasses& file, const tools::ModuleLoader& module,
             const HostLibraryRecord& hostLibrary)
        : fileBytes_(facts.fileBytes),
          file_(file),
          identities_(facts.hostBlockSizes, facts.fileBytes),
          module_(module),
          hostLibrary_(hostLibrary),
          allocated_(facts.allocated) {}

    // `inner`: the calls that the module made itself during this one, recorded before it.
    // The observation is good until the next call.
    const ObservedCall& Replay(const RecordedCall& call, const std::vector<const RecordedCall*>& inner) {
        const std::vector<RecordedAllocation>& allocations = RecordedAllocations(call, inner);
        ObservedCall& observed = Fresh(call);
        void* target = nullptr;
        if (call.where != Interface::Export) {
            target = reinterpret_cast<void*>(static_cast<std::uintptr_t>(identities_.AddressOf(call.target)));
            if (target == nullptr) {
                observed.notMade = "the module never handed out " + ValueText(call.target);
                return observed;
            }
            CheckTable(call, target);
        }
        observed.notMade = RebuildHostSide(call, inner);
        if (!observed.notMade.empty()) return observed;
        std::vector<std::uint32_t>& arguments = arguments_;
        ArgumentWords(call, arguments);
        RecordArguments(call, inner, arguments);
        if (call.where == Interface::Driver && call.slot == kBuildVertexBlock) RebuildVertices(call, arguments);
        if (call.where == Interface::Object && call.slot == kDoCommand && arguments.size() == 2) {
            if (arguments[0] == CMD_GET_BLOCK_DATA && arguments[1] != 0) PrepareBlockRequest(call, inner, arguments);
            if (arguments[0] == CMD_RELEASE) PrepareRelease(call, inner);
            // What moved leads to its new place.
            ArgumentWords(call, arguments);
        }
        CheckFollowed(call);
        const std::optional<std::uint32_t> deleted = DriverToDelete(call, arguments);
        BeginWatchedCall(allocations);
        hostLibrary_.clear();
        const std::optional<std::uint32_t> answer = Call(call, target, arguments);
        // Its memory may be given back: nothing is called through it again.
        if (deleted) tables_.Gone(*deleted);
        const WatchedCall& watched = EndWatchedCall();
        BindAllocations(allocations, watched, observed);
        if (answer) observed.result = AnswerValue(call, *answer);
        ObserveHostCalls(observed);
        ObserveEnvironment(watched, observed);
        // A released object is gone: nothing is read back from it, nothing is rebuilt in it
        // under another identity, and a later call on it is one that could not be made.
        if (call.where == Interface::Object && call.slot == kDoCommand && arguments.size() == 2 &&
            arguments[0] == CMD_RELEASE) {
            identities_.Forget(Word(target));
            moduleBlocks_.erase(Word(target));
            tables_.Gone(Word(target));
        }
        ObserveWritten(call, observed);
        return observed;
    }

private:
    static constexpr unsigned kBuildVertexBlock = 79;
    static constexpr unsigned kDoCommand = 11;
    using InnerCalls = std::vector<const RecordedCall*>;

    // Each live driver and object made, by address: its table. The one found last is kept at
    // hand, since most calls go to the driver that the call before went to.
    class MadeTables {
    public:
        void Made(std::uint32_t address, std::uint32_t table) { tables_[address] = table; }

        void Gone(std::uint32_t address) {
            tables_.erase(address);
            last_ = nullptr;
        }

        // None for an address where the module made no driver or object.
        const std::uint32_t* TableOf(std::uint32_t address) {
            if (last_ != nullptr && last_->first == address) return &last_->second;
            const auto made = tables_.find(address);
            if (made == tables_.end()) return nullptr;
            last_ = &*made;
            return &made->second;
        }

    private:
        std::map<std::uint32_t, std::uint32_t> tables_;
        const std::pair<const std::uint32_t, std::uint32_t>* last_ = nullptr;
    };

    // A slot is called through the table that the module made its driver or object with.
    // Another identity bound to the same place, or an earlier call that had the module write
    // over the object's first word (the object given as a record that a slot clears), would
    // have the call go through whatever is there now.
    void CheckTable(const RecordedCall& call, void* target) {
        const std::uint32_t* table = tables_.TableOf(Word(target));
        if (table == nullptr) {
            Refuse(
                call, TargetOffset(call),
                "called on " + ValueText(call.target) + ", which is not a driver or object that the module made here");
        }
        if (WordAt(Word(target)) != *table) {
            Refuse(call, TargetOffset(call),
                   "called on " + ValueText(call.target) +
                       ", whose table an earlier call had the module write over: the object was given as a "
                       "record of the host's");
        }
    }

    // The driver that the variable given to ZGX_DeleteDriver holds, where the variable is the host's.
    std::optional<std::uint32_t> DriverToDelete(const RecordedCall& call, const std::vector<std::uint32_t>& arguments) {
        if (call.where != Interface::Export || call.slot != kDeleteDriver || arguments.size() != 1) return {};
        if (identities_.ValueAt(arguments[0]).kind != static_cast<std::uint32_t>(ValueKind::HostBlock)) return {};
        return WordAt(arguments[0]);
    }

    // What the module's own inner calls read is the host's too (a block of the host's that a
    // release gives back through slot 81), and read before the call's later reads: the
    // earliest read of a byte is rebuilt last.
    std::string RebuildHostSide(const RecordedCall& call, const std::vector<const RecordedCall*>& inner) {
        // Most calls read nothing of the host's.
        if (inner.empty() && call.reads.empty() && call.pointers.empty()) return {};
        CheckRoomInModuleBlocks(call);
        for (const RecordedCall* made : inner) CheckRoomInModuleBlocks(*made);
        std::string notMade = zgxhost::RebuildHostSide(call, identities_, &file_);
        for (auto made = inner.rbegin(); made != inner.rend() && notMade.empty(); ++made) {
            notMade = zgxhost::RebuildHostSide(**made, identities_, &file_);
        }
        return notMade;
    }

    // Whether `bytes` at a module-made identity stay inside the block that the module
    // allocated for it. Where allocations are seen, the module's driver, objects and blocks
    // all come from one, as does what the recording says an allocation gave: one that no
    // seen allocation stands for holds nothing.
    bool FitsModuleAllocation(const Value& where, std::uint64_t bytes) {
        if (!allocationsWatched_ || !identities_.Bound(where)) return true;
        const auto block = moduleBlocks_.find(Address({where.kind, where.ordinal, 0}));
        if (block == moduleBlocks_.end()) {
            const auto kind = static_cast<ValueKind>(where.kind);
            return !allocated_.contains(IdentityKey(where)) && kind != ValueKind::Driver && kind != ValueKind::Object &&
                   kind != ValueKind::Block && kind != ValueKind::BlockData;
        }
        return std::uint64_t{where.offset} + bytes <= block->second;
    }

    // The host's words that the rebuild writes into the module's objects and blocks stay
    // inside what the module allocated there.
    void CheckRoomInModuleBlocks(const RecordedCall& call) {
        const auto check = [&](const Value& where, std::size_t bytes, std::uint64_t at) {
            if (ModulesOwn(where) || where.kind == static_cast<std::uint32_t>(ValueKind::HostBlock)) return;
            if (!FitsModuleAllocation(where, bytes)) {
                Refuse(call, at,
                       std::to_string(bytes) + " bytes at " + ValueText(where) +
                           " reach past the block that the module allocated for it");
            }
        };
        for (const RecordedBytes& read : call.reads) check(read.where, read.Size(), read.at);
        for (const RecordedPointer& pointer : call.pointers) {
            if (pointer.side == PointerSide::Read) check(pointer.where, sizeof(std::uint32_t), pointer.at);
        }
    }

    void ArgumentWords(const RecordedCall& call, std::vector<std::uint32_t>& arguments) {
        arguments.clear();
        for (const Value& argument : call.arguments) {
            arguments.push_back(argument.kind == static_cast<std::uint32_t>(ValueKind::Number)
                                    ? argument.ordinal
                                    : identities_.AddressOf(argument));
        }
    }

    // The last call's observation emptied for `call`, its room kept: no allocation a call.
    ObservedCall& Fresh(const RecordedCall& call) {
        ObservedCall& observed = observed_;
        observed.sequence = call.sequence;
        observed.notMade.clear();
        observed.result.reset();
        // Most calls give nothing back: their lists stay as they are, empty.
        if (!observed.written.empty() || !call.written.empty()) observed.written.assign(call.written.size(), {});
        if (!observed.pointers.empty() || !call.pointers.empty()) {
            observed.pointers.assign(call.pointers.size(), {static_cast<std::uint32_t>(ValueKind::Null), 0, 0});
        }
        observed.digests.clear();
        observed.hostCalls.clear();
        observed.allocations.reset();
        observed.freed.reset();
        observed.debuggerLines.reset();
        return observed;
    }

    // Where the recording says what lies at `where`: the pointer item there, else the read
    // that covers it, else the call.
    static std::uint64_t PlaceOf(const RecordedCall& call, const Value& where) {
        for (const RecordedPointer& pointer : call.pointers) {
            if (IdentityKey(pointer.where) == IdentityKey(where) && pointer.where.offset == where.offset) {
                return pointer.at;
            }
        }
        for (const RecordedBytes& read : call.reads) {
            if (IdentityKey(read.where) == IdentityKey(where) && read.where.offset <= where.offset &&
                where.offset - read.where.offset < read.Size()) {
                return read.at;
            }
        }
        return call.offset;
    }

    [[noreturn]] void Refuse(const RecordedCall& call, std::uint64_t at, const std::string& what) const {
        throw MalformedRecording(at, "call " + std::to_string(call.sequence) + " " +
                                         SlotDescription(call.where, call.slot) + ": " + what +
                                         "; the file is damaged or was not written by the tracing build: record the "
                                         "session again");
    }

    // The host block that `address` lies in, made at least `bytes` long there: the module
    // reads or writes that much of it, whether the recording holds it or not (a call that
    // stopped early reached less). Whether it moved: the host side is then rebuilt at the new
    // place.
    // `sizeWord`: where the recording says how long it is, when not at the pointer word.
    bool HostRecordAt(const RecordedCall& call, const Value& pointerWord, std::uint32_t address, std::uint64_t bytes,
                      const std::string& what, const std::optional<Value>& sizeWord = {}) {
        const Value at = identities_.ValueAt(address);
        if (at.kind != static_cast<std::uint32_t>(ValueKind::HostBlock)) {
            Refuse(call, PlaceOf(call, pointerWord), what + " is not in a host block of the recording");
        }
        const std::uint64_t needed = at.offset + bytes;
        const std::size_t had = identities_.HostBytes(at);
        if (needed <= had) return false;
        if (needed - had > identities_.HostBytesLeft()) {
            Refuse(call, PlaceOf(call, sizeWord.value_or(pointerWord)),
                   what + " (" + std::to_string(bytes) + " bytes at " + ValueText(at) + ") reaches past the " +
                       std::to_string(HostMemoryBound(fileBytes_)) +
                       " bytes of host memory that the recording can describe");
        }
        identities_.AtLeast(at, static_cast<std::size_t>(needed));
        return true;
    }

    // After a host block moved: its pointer words and the arguments lead to the new place.
    void Rebuilt(const RecordedCall& call, std::vector<std::uint32_t>& arguments) {
        zgxhost::RebuildHostSide(call, identities_, &file_);
        ArgumentWords(call, arguments);
    }

    // The host records that slots take, as far as the module may read or write them: a record
    // of the host's is made that long, whatever the recording shows of it; one of the module's
    // own (the camera copy given back) is as the module made it. A record that the module
    // reads word by word must start at a whole word.
    struct RecordArgument {
        Interface where;
        unsigned slot;
        unsigned argument;
        std::uint32_t bytes;
        bool ofWords;
        const char* what;
    };
    static constexpr std::uint32_t kDeviceNameBytes = 15;  // the name and its zero
    static constexpr std::uint32_t kObjSlot8Bytes = 28;
    static constexpr unsigned kDeleteDriver = 1;
    static constexpr RecordArgument kRecordArguments[] = {
        {Interface::Export, kDeleteDriver, 0, sizeof(DriverInterface*), true, "the driver's variable"},
        {Interface::Driver, 1, 0, sizeof(HostSetupRecord), true, "the setup record"},
        {Interface::Driver, 11, 0, sizeof(SettingsBlock), true, "the settings block"},
        {Interface::Driver, 12, 0, sizeof(SettingsBlock), true, "the settings block"},
        {Interface::Driver, 25, 0, sizeof(CameraDesc), false, "the camera"},
        {Interface::Driver, 80, 0, sizeof(VertexBlock), true, "the vertex block"},
        {Interface::Driver, 81, 0, sizeof(VertexBlock), true, "the vertex block"},
        {Interface::Driver, 126, 0, kDeviceNameBytes, false, "the name's buffer"},
        {Interface::Object, 8, 0, kObjSlot8Bytes, false, "the record to clear"},
    };

    // Whether a slot of `where` takes one of those records, by a bit a slot: most take none.
    static bool TakesARecord(Interface where, unsigned slot) {
        static constexpr auto kSlots = [] {
            std::array<std::array<std::uint64_t, 4>, 3> bits{};
            for (const RecordArgument& record : kRecordArguments) {
                bits[static_cast<unsigned>(record.where)][record.slot / 64] |= std::uint64_t{1} << record.slot % 64;
            }
            return bits;
        }();
        const auto from = static_cast<unsigned>(where);
        return from < kSlots.size() && slot < 256 && (kSlots[from][slot / 64] >> slot % 64 & 1) != 0;
    }

    void RecordArguments(const RecordedCall& call, const InnerCalls& inner, std::vector<std::uint32_t>& arguments) {
        CheckWordArguments(call, arguments);
        if (!TakesARecord(call.where, call.slot)) return;
        for (const RecordArgument& record : kRecordArguments) {
            if (record.where != call.where || record.slot != call.slot || record.argument >= arguments.size()) continue;
            const std::uint32_t address = arguments[record.argument];
            const Value at = identities_.ValueAt(address);
            if (address == 0) continue;
            // A record that the module handed out, given back as this one: it goes as far there.
            if (at.kind == static_cast<std::uint32_t>(ValueKind::ModuleRecord)) {
                const std::optional<std::size_t> room = ReadableBytes(at, record.bytes);
                if (!room || *room < record.bytes) {
                    Refuse(call, call.argumentsAt[record.argument],
                           std::string(record.what) + " at " + ValueText(at) + " is shorter than its " +
                               std::to_string(record.bytes) + " bytes in the record that the module handed out");
                }
                continue;
            }
            // One of the module's own blocks given as the record: the module goes as far there.
            if (at.kind != static_cast<std::uint32_t>(ValueKind::HostBlock)) {
                if (IsIdentity(at) && !FitsModuleAllocation(at, record.bytes)) {
                    Refuse(call, call.argumentsAt[record.argument],
                           std::string(record.what) + " at " + ValueText(at) + " is shorter than its " +
                               std::to_string(record.bytes) + " bytes in the block that the module allocated");
                }
                continue;
            }
            if (record.ofWords && at.offset % sizeof(std::uint32_t) != 0) {
                Refuse(call, call.argumentsAt[record.argument],
                       std::string(record.what) + " at " + ValueText(at) + " is not at a whole word");
            }
            if (HostRecordAt(call, call.arguments[record.argument], address, record.bytes, record.what)) {
                Rebuild(call, inner);
                ArgumentWords(call, arguments);
            }
        }
    }

    // A slot that takes an address of words may read or write the word there, whatever the
    // recording shows of it (a host block is made that long): one of the module's own must
    // hold that word in what the module made there.
    void CheckWordArguments(const RecordedCall& call, const std::vector<std::uint32_t>& arguments) {
        if (call.where == Interface::Export) return;
        const SlotParameters& parameters = ParametersOf(call.where, call.slot);
        if (parameters.wordsAddresses == 0) return;
        for (unsigned i = 0; i < arguments.size() && i < parameters.count; ++i) {
            if ((parameters.wordsAddresses >> i & 1) == 0 || arguments[i] == 0) continue;
            const Value at = identities_.ValueAt(arguments[i]);
            if (at.kind == static_cast<std::uint32_t>(ValueKind::HostBlock) || !IsIdentity(at)) continue;
            const bool holds = at.kind == static_cast<std::uint32_t>(ValueKind::ModuleRecord)
                                   ? ReadableBytes(at, sizeof(std::uint32_t)).value_or(0) >= sizeof(std::uint32_t)
                                   : FitsModuleAllocation(at, sizeof(std::uint32_t));
            if (!holds) {
                Refuse(call, call.argumentsAt[i],
                       "argument " + std::to_string(i + 1) + " is " + ValueText(at) +
                           ", where the slot reads or writes a word, but the module made no word there");
            }
        }
    }

    // A word of an identity's memory: an object's, or a host record's field.
    static Value WordOf(const Value& record, std::size_t offset) {
        return {record.kind, record.ordinal, record.offset + static_cast<std::uint32_t>(offset)};
    }

    // The host record that the pointer word at `word` leads to, made at least `bytes` long
    // there; none when the word is null. By its identity, which stays when its block moves.
    std::optional<Value> HostRecordThrough(const RecordedCall& call, const InnerCalls& inner, const Value& word,
                                           std::uint64_t bytes, const std::string& what,
                                           const std::optional<Value>& sizeWord = {}) {
        const std::uint32_t address = WordAt(identities_.AddressOf(word));
        if (address == 0) return {};
        const Value record = identities_.ValueAt(address);
        if (HostRecordAt(call, word, address, bytes, what, sizeWord)) Rebuild(call, inner);
        followed_.push_back({word, record, what});
        return record;
    }

    // A word that the preparation followed, and the record that it led to then.
    struct Followed {
        Value word;
        Value record;
        std::string what;
    };

    // A pointer word of the recording's is rebuilt to lead to its record's new place when a
    // block grows; one that no pointer item names still holds the old, freed place. Each word
    // followed must still lead to its record when the module is called.
    void CheckFollowed(const RecordedCall& call) {
        for (const Followed& followed : followed_) {
            if (WordAt(Address(followed.word)) != Address(followed.record)) {
                Refuse(call, PlaceOf(call, followed.word),
                       followed.what + " at " + ValueText(followed.record) + " grew, and the word at " +
                           ValueText(followed.word) + " that leads to it is no pointer that the recording names");
            }
        }
        followed_.clear();
    }

    // After a host block moved: the pointer words that the call and its inner calls read lead
    // to the new place.
    void Rebuild(const RecordedCall& call, const InnerCalls& inner) {
        const std::string notMade = RebuildHostSide(call, inner);
        if (!notMade.empty()) throw ToolError("zgxhost lost what it had rebuilt: " + notMade);
    }

    // The copy goes to the request's buffer, from the block's entries: both are made as long
    // as the block's count says, as the module finds them (a count that is no multiple of 3
    // copied whole), when the capacity lets the module copy at all.
    void PrepareBlockRequest(const RecordedCall& call, const InnerCalls& inner,
                             const std::vector<std::uint32_t>& arguments) {
        const Value request = identities_.ValueAt(arguments[1]);
        // The module reads and writes the request word by word.
        if (request.offset % sizeof(std::uint32_t) != 0) {
            Refuse(call, call.argumentsAt[1], "the block request at " + ValueText(request) + " is not at a whole word");
        }
        if (HostRecordAt(call, call.arguments[1], arguments[1], sizeof(BlockRequest), "the block request")) {
            Rebuild(call, inner);
        }
        if (WordAt(Address(WordOf(request, offsetof(BlockRequest, kind)))) != kWholeBlock) return;
        const Value blockWord = WordOf(call.target, kObjectWordsAt + offsetof(ObjectWords, vertexBlock));
        const std::optional<Value> block = VertexBlockAt(call, inner, blockWord);
        if (!block) return;
        const Value countWord = WordOf(*block, offsetof(VertexBlock, count));
        const std::uint32_t count = WordAt(Address(countWord));
        const std::uint64_t bytes = std::uint64_t{count} * sizeof(VertexEntry);
        const std::uint32_t capacity = WordAt(Address(WordOf(request, offsetof(BlockRequest, triangles))));
        if (capacity < count / kEntriesPerTriangle || bytes == 0) return;
        const Value data = identities_.ValueAt(WordAt(Address(WordOf(*block, offsetof(VertexBlock, data)))));
        if (data.kind == static_cast<std::uint32_t>(ValueKind::HostBlock)) {
            HostRecordThrough(call, inner, WordOf(*block, offsetof(VertexBlock, data)), bytes,
                              "the vertex block's entries", countWord);
        } else if (!ModuleBlockHolds(data, bytes)) {
            Refuse(call, PlaceOf(call, countWord),
                   "the vertex block's " + std::to_string(count) +
                       " entries reach past the entries that the module made for it");
        }
        const Value bufferWord = WordOf(request, offsetof(BlockRequest, buffer));
        if (!HostRecordThrough(call, inner, bufferWord, bytes, "the request's buffer", countWord)) {
            Refuse(call, PlaceOf(call, bufferWord),
                   "the request's buffer is null, where the module copies " + std::to_string(bytes) + " bytes");
        }
    }

    std::uint32_t Address(const Value& value) { return identities_.AddressOf(value); }

    // Whether the module's own block at `data` is at least `bytes` long from there, as far as
    // the replay saw it allocated.
    bool ModuleBlockHolds(const Value& data, std::uint64_t bytes) {
        if (data.kind != static_cast<std::uint32_t>(ValueKind::BlockData)) return false;
        if (!allocationsWatched_) return true;
        const auto block = moduleBlocks_.find(Address({data.kind, data.ordinal, 0}));
        return block != moduleBlocks_.end() && data.offset + bytes <= block->second;
    }

    // The vertex block that an object's word holds: the module's own, or one that the host
    // made and hung there, at least a block record long; none when the word is null.
    std::optional<Value> VertexBlockAt(const RecordedCall& call, const InnerCalls& inner, const Value& word) {
        const std::uint32_t address = WordAt(Address(word));
        if (address == 0) return {};
        const Value block = identities_.ValueAt(address);
        if (block.kind == static_cast<std::uint32_t>(ValueKind::HostBlock)) {
            return HostRecordThrough(call, inner, word, sizeof(VertexBlock), "the object's vertex block");
        }
        if (block.kind != static_cast<std::uint32_t>(ValueKind::Block) || block.offset != 0) {
            Refuse(call, PlaceOf(call, word), "the object's vertex block word leads to no vertex block of the session");
        }
        return block;
    }

    // The release reads the records that the host hung on the object and frees them: each list
    // entry, the collision record and, up the parent chain while nodes lose their last
    // reference, each node with its members and buffers. Each is made as long as the module
    // reads it, and each must lie in a host block of its own: the module frees a record's block
    // before it reads the next, so two records in one block (a list or chain that comes round
    // again among them) would have it read a block that it freed.
    class ReleaseBlocks {
    public:
        ReleaseBlocks(Replayer& replayer, const RecordedCall& call) : replayer_(replayer), call_(call) {}

        // `record` is what the pointer word `word` leads to.
        void Claim(const Value& record, const Value& word, const std::string& what) {
            if (!claimed_.insert(IdentityKey(record)).second) {
                replayer_.Refuse(call_, PlaceOf(call_, word),
                                 what + " at " + ValueText(record) +
                                     " lies in a host block that the release also reads or frees as another record");
            }
        }

    private:
        Replayer& replayer_;
        const RecordedCall& call_;
        std::set<std::uint64_t> claimed_;
    };

    void PrepareRelease(const RecordedCall& call, const InnerCalls& inner) {
        const Value& object = call.target;
        VertexBlockAt(call, inner, WordOf(object, kObjectWordsAt + offsetof(ObjectWords, vertexBlock)));
        VertexBlockAt(call, inner, WordOf(object, kObjectWordsAt + offsetof(ObjectWords, secondVertexBlock)));
        ReleaseBlocks blocks(*this, call);
        FollowList(call, inner, blocks, WordOf(object, kObjectWordsAt + offsetof(ObjectWords, auxEntries)),
                   sizeof(AuxEntry), offsetof(AuxEntry, next), "an aux entry");
        FollowList(call, inner, blocks, WordOf(object, kObjectWordsAt + offsetof(ObjectWords, spoItems)),
                   sizeof(SpoItemEntry), offsetof(SpoItemEntry, next), "an SPO item entry");
        const Value recordWord = WordOf(object, kObjectWordsAt + offsetof(ObjectWords, collisionRecord));
        const std::optional<Value> record =
            HostRecordThrough(call, inner, recordWord, offsetof(CollisionRecord, link), "the collision record");
        if (!record) return;
        blocks.Claim(*record, recordWord, "the collision record");
        std::set<std::pair<std::uint64_t, std::uint32_t>> seen;
        Value word = WordOf(*record, offsetof(CollisionRecord, node));
        while (const std::optional<Value> node =
                   HostRecordThrough(call, inner, word, sizeof(CollisionNode), "a collision node")) {
            if (!seen.insert({IdentityKey(*node), node->offset}).second) {
                Refuse(call, PlaceOf(call, word),
                       "the collision nodes' parent chain comes round again to " + ValueText(*node));
            }
            blocks.Claim(*node, word, "a collision node");
            const auto nodeAt = [&] { return reinterpret_cast<const CollisionNode*>(Address(*node)); };
            const Value membersWord = WordOf(*node, offsetof(CollisionNode, members));
            if (const std::optional<Value> members =
                    HostRecordThrough(call, inner, membersWord,
                                      std::uint64_t{nodeAt()->memberCount} * sizeof(MembershipLink*),
                                      "a node's members", WordOf(*node, offsetof(CollisionNode, memberCount)))) {
                blocks.Claim(*members, membersWord, "a node's members");
            }
            // The module lowers it: at 0 the node goes, with its buffers, and its parent loses a
            // reference.
            if (nodeAt()->refs != 1) return;
            for (const std::size_t bufferAt : {offsetof(CollisionNode, bufferA), offsetof(CollisionNode, bufferB)}) {
                const Value bufferWord = WordOf(*node, bufferAt);
                const Value buffer = identities_.ValueAt(WordAt(Address(bufferWord)));
                if (buffer.kind == static_cast<std::uint32_t>(ValueKind::HostBlock)) {
                    blocks.Claim(buffer, bufferWord, "a node's buffer");
                }
            }
            word = WordOf(*node, offsetof(CollisionNode, parent));
        }
    }

    void FollowList(const RecordedCall& call, const InnerCalls& inner, ReleaseBlocks& blocks, Value word,
                    std::size_t bytes, std::size_t nextAt, const std::string& what) {
        std::set<std::pair<std::uint64_t, std::uint32_t>> seen;
        while (const std::optional<Value> entry = HostRecordThrough(call, inner, word, bytes, what)) {
            if (!seen.insert({IdentityKey(*entry), entry->offset}).second) {
                Refuse(call, PlaceOf(call, word), "a list of the object's comes round again to " + ValueText(*entry));
            }
            blocks.Claim(*entry, word, what);
            word = WordOf(*entry, nextAt);
        }
    }

    // A build reads the mesh through the host's pointers: each must lead into a host block
    // rebuilt here, as long as what the build reads there, before the module is called. The
    // vertices that it gathered are the block's data, entry by entry in the order of the
    // indices: each is put back at its index in its group's vertex array.
    void RebuildVertices(const RecordedCall& call, std::vector<std::uint32_t>& arguments) {
        if (arguments.size() < 2 || arguments[0] == 0 || arguments[1] == 0) return;
        // A block made longer moves, and a word that no pointer item names still leads to its
        // old place: the walk starts again from the mesh after each move, until it has followed
        // every pointer to where the module will find it.
        while (MeasureMesh(call, arguments)) {}
        auto source = [&] { return reinterpret_cast<const MeshSource*>(static_cast<std::uintptr_t>(arguments[0])); };
        if (source()->groupCount == 0) return;
        const auto entries = std::find_if(call.written.begin(), call.written.end(), [](const RecordedBytes& written) {
            return written.where.kind == static_cast<std::uint32_t>(ValueKind::BlockData);
        });
        builtMesh_ = source();
        if (entries == call.written.end()) {
            // A large block's data is kept as digests, and the vertices it copied as entries.
            const bool digested =
                std::any_of(call.writtenDigests.begin(), call.writtenDigests.end(), [](const RecordedDigest& digest) {
                    return digest.where.kind == static_cast<std::uint32_t>(ValueKind::BlockData);
                });
            if (!digested && call.entries.empty()) return;
            if (const std::optional<EntriesRefusal> refused =
                    PutBackVertexEntries(call, *source(), identities_, BytesTheBuildRead(call, arguments), file_)) {
                Refuse(call, refused->at, refused->what);
            }
            return;
        }
        const PutBackGuard guard = BytesTheBuildRead(call, arguments);
        // The entries as the recording holds them: from the file a piece at a time when they
        // were left there.
        std::vector<std::uint8_t> piece;
        std::size_t pieceAt = 0;
        const auto entryBytes = [&](std::size_t at) -> const std::uint8_t* {
            if (!entries->inFile) return entries->bytes.data() + at;
            if (piece.empty() || at < pieceAt || at + sizeof(VertexEntry) > pieceAt + piece.size()) {
                constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
                pieceAt = at;
                piece.resize(std::min<std::size_t>(kPieceBytes, entries->Size() - at));
                file_.CopyRange(*entries->inFile, at, piece.data(), piece.size());
            }
            return piece.data() + (at - pieceAt);
        };
        std::size_t entry = 0;
        for (std::uint32_t i = 0; i < source()->groupCount; ++i) {
            const MeshGroup& at = source()->groups[i];
            if (!GroupIsRebuilt(at)) continue;
            for (std::uint64_t j = 0; j < std::uint64_t{at.triangles} * kEntriesPerTriangle &&
                                      entry + sizeof(VertexEntry) <= entries->Size();
                 ++j) {
                const std::uint64_t place = Word(at.vertices) + std::uint64_t{at.indices[j]} * at.stride;
                const Value into = identities_.ValueAt(place > UINT32_MAX ? 0 : static_cast<std::uint32_t>(place));
                if (into.kind != static_cast<std::uint32_t>(ValueKind::HostBlock) ||
                    into.offset + sizeof(VertexEntry) > identities_.HostBytes(into)) {
                    Refuse(call, entries->at,
                           "the block's entries land outside the mesh's vertices, which they overwrite");
                }
                if (!guard.PutBack(static_cast<std::uint32_t>(place), entryBytes(entry),
                                   sizeof(VertexEntry))) {
                    Refuse(call, entries->at,
                           "the block's entry " + std::to_string(entry / sizeof(VertexEntry)) + " would change " +
                               ValueText(into) +
                               ", which the build read: a session's vertices hold what it read "
                               "there already");
                }
                entry += sizeof(VertexEntry);
            }
        }
    }

    // A build that stopped early (its allocation failed) read no further than the recording
    // shows: a group whose pointers it never read is not rebuilt.
    static bool GroupIsRebuilt(const MeshGroup& group) {
        return group.triangles != 0 && group.indices != nullptr && group.vertices != nullptr;
    }

    // One walk over the mesh, each host record made as long as the build reads it. Whether a
    // block moved: the walk must then start again.
    bool MeasureMesh(const RecordedCall& call, std::vector<std::uint32_t>& arguments) {
        if (HostRecordAt(call, call.arguments[0], arguments[0], sizeof(MeshSource), "the mesh")) {
            Rebuilt(call, arguments);
            return true;
        }
        const Value sourceAt = identities_.ValueAt(arguments[0]);
        auto source = [&] { return reinterpret_cast<MeshSource*>(static_cast<std::uintptr_t>(arguments[0])); };
        const std::uint32_t groupCount = source()->groupCount;
        if (groupCount == 0) return false;
        const Value groupsWord{sourceAt.kind, sourceAt.ordinal,
                               sourceAt.offset + static_cast<std::uint32_t>(offsetof(MeshSource, groups))};
        if (HostRecordAt(call, groupsWord, Word(source()->groups), std::uint64_t{groupCount} * sizeof(MeshGroup),
                         "the mesh's groups")) {
            Rebuilt(call, arguments);
            return true;
        }
        const Value groupsAt = identities_.ValueAt(Word(source()->groups));
        auto group = [&](std::uint32_t i) { return source()->groups + i; };
        auto wordOf = [&](std::uint32_t i, std::size_t field) {
            return Value{groupsAt.kind, groupsAt.ordinal,
                         groupsAt.offset + i * static_cast<std::uint32_t>(sizeof(MeshGroup)) +
                             static_cast<std::uint32_t>(field)};
        };
        // A build gathers its entries unless the memory for them failed it or their array would
        // not fit in 32 bits: the replay fails again only an allocation that failed in the
        // recording, so where none failed, the module is given its memory and reads every group
        // with triangles through both of its pointers, whatever the recording shows of them.
        // One of them null is no session that such a build returned from.
        const auto failed = [](const RecordedAllocation& allocation) {
            return allocation.given.kind == static_cast<std::uint32_t>(ValueKind::Null);
        };
        std::uint64_t triangles = 0;
        for (std::uint32_t i = 0; i < groupCount; ++i) triangles += group(i)->triangles;
        const bool gathered =
            (std::none_of(call.allocations.begin(), call.allocations.end(), failed) &&
             triangles * kTriangleBytes <= UINT32_MAX) ||
            std::any_of(call.allocations.begin(), call.allocations.end(),
                        [](const RecordedAllocation& allocation) {
                            return allocation.given.kind == static_cast<std::uint32_t>(ValueKind::BlockData);
                        }) ||
            std::any_of(call.written.begin(), call.written.end(), [](const RecordedBytes& written) {
                return written.where.kind == static_cast<std::uint32_t>(ValueKind::BlockData);
            });
        for (std::uint32_t i = 0; gathered && i < groupCount; ++i) {
            if (group(i)->triangles == 0) continue;
            for (const auto& [field, what] : {std::pair{offsetof(MeshGroup, indices), "index array"},
                                              std::pair{offsetof(MeshGroup, vertices), "vertex array"}}) {
                const bool missing = field == offsetof(MeshGroup, indices) ? group(i)->indices == nullptr
                                                                           : group(i)->vertices == nullptr;
                if (missing) {
                    Refuse(call, PlaceOf(call, wordOf(i, field)),
                           "a group of " + std::to_string(group(i)->triangles) + " triangles with no " + what +
                               ", which the build that gathers them reads");
                }
            }
        }
        for (std::uint32_t i = 0; i < groupCount; ++i) {
            if (!GroupIsRebuilt(*group(i))) continue;
            if (HostRecordAt(call, wordOf(i, offsetof(MeshGroup, indices)), Word(group(i)->indices),
                             std::uint64_t{group(i)->triangles} * kEntriesPerTriangle * sizeof(std::uint32_t),
                             "a group's indices")) {
                Rebuilt(call, arguments);
                return true;
            }
        }
        // Each group's vertex array by its identity, grown to reach its highest index: groups
        // may share one array.
        for (std::uint32_t i = 0; i < groupCount; ++i) {
            const MeshGroup& at = *group(i);
            if (!GroupIsRebuilt(at)) continue;
            // The build copies each vertex's leading words.
            if (at.stride % sizeof(std::uint32_t) != 0) {
                Refuse(call, PlaceOf(call, wordOf(i, offsetof(MeshGroup, stride))),
                       "a group's stride of " + std::to_string(at.stride) + " bytes is not of whole words");
            }
            std::uint32_t highest = 0;
            for (std::uint64_t j = 0; j < std::uint64_t{at.triangles} * kEntriesPerTriangle; ++j) {
                highest = std::max(highest, at.indices[j]);
            }
            if (HostRecordAt(call, wordOf(i, offsetof(MeshGroup, vertices)), Word(at.vertices),
                             std::uint64_t{highest} * at.stride + sizeof(VertexEntry), "a group's vertices")) {
                Rebuilt(call, arguments);
                return true;
            }
        }
        return false;
    }

    // What the build reads of the host's memory, as the walk measured it and as the recording
    // says it read it: the put-back of its entries leaves all of it as it is.
    PutBackGuard BytesTheBuildRead(const RecordedCall& call, const std::vector<std::uint32_t>& arguments) {
        PutBackGuard guard;
        for (const RecordedBytes& read : call.reads) {
            if (read.where.kind == static_cast<std::uint32_t>(ValueKind::HostBlock)) {
                guard.Read(Address(read.where), read.Size());
            }
        }
        for (const RecordedPointer& pointer : call.pointers) {
            if (pointer.side == PointerSide::Read &&
                pointer.where.kind == static_cast<std::uint32_t>(ValueKind::HostBlock)) {
                guard.Pointer(Address(pointer.where));
            }
        }
        const auto* source = reinterpret_cast<const MeshSource*>(static_cast<std::uintptr_t>(arguments[0]));
        guard.Read(Word(&source->groupCount), sizeof source->groupCount);
        guard.Read(Word(&source->groups), sizeof source->groups);
        for (std::uint32_t i = 0; i < source->groupCount; ++i) {
            const MeshGroup& group = source->groups[i];
            guard.Read(Word(&group.stride),
                       offsetof(MeshGroup, indices) + sizeof group.indices - offsetof(MeshGroup, stride));
            if (GroupIsRebuilt(group)) {
                guard.Read(Word(group.indices),
                           std::uint64_t{group.triangles} * kEntriesPerTriangle * sizeof(std::uint32_t));
            }
        }
        return guard;
    }

    std::optional<std::uint32_t> Call(const RecordedCall& call, void* target,
                                      const std::vector<std::uint32_t>& arguments) {
        if (call.where != Interface::Export) return CallSlot(target, call.where, call.slot, arguments);
        if (call.slot == 0) return Word(module_.createDriver());
        if (arguments.size() != 1) throw InputError("the recording gives ZGX_DeleteDriver no variable");
        module_.deleteDriver(reinterpret_cast<DriverInterface**>(static_cast<std::uintptr_t>(arguments[0])));
        return {};
    }

    Value AnswerValue(const RecordedCall& call, std::uint32_t answer) {
        const bool address = call.where == Interface::Export || AnswersAnAddress(call.where, call.slot);
        if (!address) return {static_cast<std::uint32_t>(ValueKind::Number), answer, 0};
        // Only an identity of the kind that the slot hands out: any other would have the replay
        // call through, or write into, whatever the answer is.
        const ValueKind made = IdentityHandedOut(call.where, call.slot);
        if ((made == ValueKind::Driver || made == ValueKind::Object) && answer != 0) {
            tables_.Made(answer, WordAt(answer));
        }
        if (call.result && IsIdentity(*call.result) && !identities_.Bound(*call.result) && answer != 0 &&
            call.result->kind == static_cast<std::uint32_t>(IdentityHandedOut(call.where, call.slot))) {
            identities_.Bind(*call.result, answer);
            if (call.result->kind == static_cast<std::uint32_t>(ValueKind::ModuleRecord)) {
                records_[IdentityKey(*call.result)] = RecordHandedOut(call.where, call.slot);
            }
        }
        return identities_.ValueAt(answer);
    }

    // What a word that the module writes in its own record leads to: an object's block words
    // to a block record, a block's data word to its entries; nothing else is bound from a word.
    static bool NamesWhatItsRecordHolds(const RecordedPointer& pointer) {
        const auto where = static_cast<ValueKind>(pointer.where.kind);
        const auto what = static_cast<ValueKind>(pointer.what.kind);
        return (where == ValueKind::Object && what == ValueKind::Block) ||
               (where == ValueKind::Block && what == ValueKind::BlockData);
    }

    // The recorded pointers among what the call gave back name the blocks that it made: the
    // object's block word names the block, the block's data word its entries.
    void ObserveWritten(const RecordedCall& call, ObservedCall& observed) {
        for (bool bound = true; bound;) {
            bound = false;
            for (const RecordedPointer& pointer : call.pointers) {
                if (pointer.side != PointerSide::Written || !NamesWhatItsRecordHolds(pointer) ||
                    identities_.Bound(pointer.what) || !identities_.Bound(pointer.where) ||
                    !Readable(pointer.where, 4)) {
                    continue;
                }
                const std::uint32_t word = WordAt(identities_.AddressOf(pointer.where));
                if (word != 0) {
                    identities_.Bind(pointer.what, word);
                    bound = true;
                }
            }
        }
        for (std::size_t i = 0; i < call.written.size(); ++i) {
            const RecordedBytes& written = call.written[i];
            if (!identities_.Bound(written.where)) continue;
            const std::optional<std::size_t> bytes = ReadableBytes(written.where, written.Size());
            if (!bytes) continue;
            const auto* at = reinterpret_cast<const std::uint8_t*>(
                static_cast<std::uintptr_t>(identities_.AddressOf(written.where)));
            observed.written[i].handedOut = true;
            observed.written[i].lying = at;
            observed.written[i].lyingBytes = *bytes;
        }
        for (std::size_t i = 0; i < call.pointers.size(); ++i) {
            const RecordedPointer& pointer = call.pointers[i];
            if (pointer.side != PointerSide::Written || !identities_.Bound(pointer.where) ||
                !Readable(pointer.where, 4)) {
                continue;
            }
            observed.pointers[i] = identities_.ValueAt(WordAt(identities_.AddressOf(pointer.where)));
        }
        observed.digests.resize(call.writtenDigests.size());
        for (std::size_t i = 0; i < call.writtenDigests.size(); ++i) {
            const RecordedDigest& digest = call.writtenDigests[i];
            if (!identities_.Bound(digest.where)) continue;
            const std::optional<std::size_t> bytes = ReadableBytes(digest.where, digest.bytes);
            if (!bytes) continue;
            const auto* at =
                reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(identities_.AddressOf(digest.where)));
            observed.digests[i] = {true, PageDigests(at, *bytes), CompareDigested(digest, at, *bytes, builtMesh_)};
        }
        builtMesh_ = nullptr;
    }

    void ObserveHostCalls(ObservedCall& observed) {
        const std::uint32_t count = hostLibrary_.callCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            ::RecordedHostCall made{};
            if (!hostLibrary_.call(i, &made)) break;
            // The host library numbers its functions from 1, the recording from 0.
            observed.hostCalls.push_back(
                {static_cast<std::uint32_t>(made.function) - 1, identities_.ValueAt(Word(made.first)),
                 identities_.ValueAt(Word(made.second)),
                 made.function == ::HostFunction::Message || made.function == ::HostFunction::Log
                     ? std::string(made.text)
                     : std::string()});
        }
    }

    // The environment answers as it did: the allocation that failed in the recorded call fails
    // again, at the same request. The module may free only whole blocks that are live: the
    // host's made here and its own. Where its allocations are not seen, its own blocks are not
    // known: then anything but a place inside one of the host's blocks.
    void BeginWatchedCall(const std::vector<RecordedAllocation>& allocations) {
        std::optional<std::size_t> failing;
        for (std::size_t i = 0; i < allocations.size(); ++i) {
            if (allocations[i].given.kind == static_cast<std::uint32_t>(ValueKind::Null)) {
                failing = i;
                break;
            }
        }
        zgxhost::BeginWatchedCall(failing, liveBefore_);
    }

    // Whether the module may free the block at `address`, as said above.
    bool LiveBefore(std::uint32_t address) {
        if (identities_.Owns(address) || moduleBlocks_.contains(address)) return true;
        return !allocationsWatched_ &&
               identities_.ValueAt(address).kind != static_cast<std::uint32_t>(ValueKind::HostBlock);
    }

    // The module's allocations stand for the recorded ones that they match by heap, size and
    // success, in order: one allocation more or less leaves the others bound to their
    // identities, and the comparison names it. Each block's size is kept, so that nothing is
    // read back past what the module allocated.
    void BindAllocations(const std::vector<RecordedAllocation>& recorded, const WatchedCall& watched,
                         ObservedCall& observed) {
        if (!watched.allocations) return;
        allocationsWatched_ = true;
        const std::vector<WatchedAllocation>& made = *watched.allocations;
        observed.allocations.emplace();
        // Most calls allocate nothing: nothing to match.
        if (made.empty()) return;
        const std::vector<std::optional<std::size_t>> match =
            MatchInOrder(recorded.size(), made.size(), [&](std::size_t wanted, std::size_t got) {
                return recorded[wanted].heap == made[got].heap && recorded[wanted].bytes == made[got].bytes &&
                       (recorded[wanted].given.kind == static_cast<std::uint32_t>(ValueKind::Null)) ==
                           (made[got].given == 0);
            });
        for (std::size_t i = 0; i < made.size(); ++i) {
            const WatchedAllocation& allocation = made[i];
            Value given{static_cast<std::uint32_t>(ValueKind::Null), 0, 0};
            if (allocation.given != 0) {
                moduleBlocks_[allocation.given] = allocation.bytes;
                given = {kUnknownAddress, 0, 0};
                if (match[i]) {
                    const Value& identity = recorded[*match[i]].given;
                    // The replay writes the host's words of an object or a block there: a block
                    // shorter than those words stands for neither, whatever the file calls it,
                    // and none stands for a host block, which the replay makes itself.
                    if (IsIdentity(identity) && identity.kind != static_cast<std::uint32_t>(ValueKind::HostBlock) &&
                        !identities_.Bound(identity) &&
                        allocation.bytes >= ReachInModuleIdentity(identity.kind).to) {
                        identities_.Bind(identity, allocation.given);
                    }
                    given = identities_.ValueAt(allocation.given);
                }
            }
            observed.allocations->push_back({allocation.heap, allocation.bytes, given});
        }
    }

    // What the host's call allocated in the recording: the calls made inside it first. Good
    // until the next call.
    const std::vector<RecordedAllocation>& RecordedAllocations(const RecordedCall& call,
                                                               const std::vector<const RecordedCall*>& inner) {
        if (inner.empty()) return call.allocations;
        std::vector<RecordedAllocation>& recorded = allocations_;
        recorded.clear();
        for (const RecordedCall* made : inner) {
            recorded.insert(recorded.end(), made->allocations.begin(), made->allocations.end());
        }
        recorded.insert(recorded.end(), call.allocations.begin(), call.allocations.end());
        return recorded;
    }

    // How many of the `bytes` that the recording has at a module record can be read back: a
    // fixed record's as far as its type reaches, a text's up to its terminating zero (another
    // module's text may be shorter: the comparison names the length). None for a record
    // that no slot handed out here.
    std::optional<std::size_t> ReadableBytes(const Value& where, std::size_t bytes) {
        if (where.kind != static_cast<std::uint32_t>(ValueKind::ModuleRecord)) {
            return Readable(where, bytes) ? std::optional(bytes) : std::nullopt;
        }
        const auto record = records_.find(IdentityKey(where));
        if (record == records_.end()) return {};
        switch (record->second.shape) {
            case HandedOutRecord::Shape::Fixed:
                if (std::uint64_t{where.offset} + bytes > record->second.bytes) return {};
                return bytes;
            case HandedOutRecord::Shape::Text: {
                // From the text's start, so that an offset never steps past its zero, and no
                // further than the recording's bytes reach.
                const auto* text = reinterpret_cast<const char*>(
                    static_cast<std::uintptr_t>(identities_.AddressOf({where.kind, where.ordinal, 0})));
                const std::uint64_t end = std::uint64_t{where.offset} + bytes;
                std::uint64_t length = 0;
                while (length < end && text[length] != '\0') ++length;
                if (length < end) ++length;  // its zero
                return where.offset >= length ? 0 : static_cast<std::size_t>(length - where.offset);
            }
            case HandedOutRecord::Shape::None: break;
        }
        return {};
    }

    // Whether `bytes` at an identity can be read back: inside the block that the module
    // allocated for it, when allocations are seen.
    bool Readable(const Value& where, std::size_t bytes) { return FitsModuleAllocation(where, bytes); }

    void ObserveEnvironment(const WatchedCall& watched, ObservedCall& observed) {
        if (watched.debuggerOutput) {
            observed.debuggerLines = watched.debuggerOutput->empty() ? std::vector<std::string>()
                                                                     : ModuleDebuggerLines(*watched.debuggerOutput);
        }
        if (!watched.processHeapFrees) return;
        observed.freed.emplace();
        // A free that was refused gave back no identity's block, whatever its address is inside.
        for (const WatchedFree& free : *watched.processHeapFrees) {
            observed.freed->push_back(free.made ? identities_.ValueAt(free.block)
                                                : Value{kUnknownAddress, free.block, 0});
        }
        for (const WatchedFree& free : *watched.processHeapFrees) {
            if (!free.made) continue;
            identities_.Forget(free.block);
            moduleBlocks_.erase(free.block);
            tables_.Gone(free.block);
        }
    }

    std::uint64_t fileBytes_;
    CallPasses& file_;  // what the calls' big byte fields left in the file
    ReplayIdentities identities_;
    const tools::ModuleLoader& module_;
    const HostLibraryRecord& hostLibrary_;
    const std::set<std::uint64_t>& allocated_;
    bool allocationsWatched_ = false;
    std::map<std::uint32_t, std::uint32_t> moduleBlocks_;  // the module's live blocks seen allocated, by address
    // The mesh that the call being replayed builds from, rebuilt here, for a digested block's data.
    const MeshSource* builtMesh_ = nullptr;
    std::map<std::uint64_t, HandedOutRecord> records_;     // the module's records handed out, by IdentityKey
    MadeTables tables_;
    std::vector<Followed> followed_;                       // by this call's preparation so far
    // The room of each call's argument words, allocations with its inner calls' and observation.
    std::vector<std::uint32_t> arguments_;
    std::vector<RecordedAllocation> allocations_;
    ObservedCall observed_;
    // What the watch asks of a free, made once: the calls share it.
    const LiveBlockTest liveBefore_ = [this](std::uint32_t address) { return LiveBefore(address); };
};

void WriteLine(OutcomeWriter& outcome, const Report& document) { WriteDocument(outcome, document); }

}  // namespace

void ReplayRecording(CallPasses& passes, const tools::ModuleLoader& module, const HostLibraryRecord& hostLibrary,
                     ReplayListener& listener, std::optional<ReplayFacts> checked) {
    const ReplayFacts facts = checked ? std::move(*checked) : CheckReplayable(passes);
    Replayer replayer(facts, passes, module, hostLibrary);
    // Each call is checked again as it is read, against what the first pass found.
    CallCheck check(facts.fileBytes, &facts);
    // Calls that the module made itself are part of the call after them.
    std::vector<RecordedCall> made;
    std::vector<const RecordedCall*> inner;
    std::size_t innerCount = 0;
    std::size_t hostCall = 0;
    passes.Begin();
    for (RecordedCall call; passes.Next(call);) {
        check.Check(call);
        if (call.depth != 0) {
            if (innerCount == made.size()) made.emplace_back();
            std::swap(made[innerCount++], call);
            continue;
        }
        inner.clear();
        for (std::size_t i = 0; i < innerCount; ++i) inner.push_back(&made[i]);
        listener.Starting(hostCall++);
        listener.Observed(replayer.Replay(call, inner));
        innerCount = 0;
    }
    check.Finish();
}

void ReplayRecording(const Recording& recording, const tools::ModuleLoader& module,
                     const HostLibraryRecord& hostLibrary, ReplayListener& listener) {
    RecordingPasses passes(recording);
    ReplayRecording(passes, module, hostLibrary, listener);
}

namespace {

void Announce(ChannelWords* words, std::uint32_t unit) {
    if (words != nullptr) words->unit.store(unit, std::memory_order_release);
}

// The replay process's own: each call said to the parent as its unit before it is made, so that
// a crash or a hang is the call's, and each observation written to the outcome.
class OutcomeListener final : public ReplayListener {
public:
    OutcomeListener(OutcomeWriter& outcome, ChannelWords* words) : outcome_(outcome), words_(words) {}
    void Starting(std::size_t hostCall) override { Announce(words_, CallUnit(hostCall)); }
    void Observed(const ObservedCall& call) override { WriteObservation(outcome_, call, writing_); }

private:
    OutcomeWriter& outcome_;
    ChannelWords* words_;
    ObservationWriting writing_;
};

// Runs the replay; anything that stops it goes to the outcome's "error" line.
int ReplayInto(OutcomeWriter& outcome, CallPasses& recording, const std::string& modulePath, ChannelWords* words,
               const std::function<std::optional<ReplayFacts>()>& checked) {
    // A tracing build replayed here records nothing: the file that TOLM_RECORD names may be
    // the very recording being replayed.
    SetEnvironment("TOLM_RECORD", "");
    Announce(words, kLoadingUnit);
    std::optional<tools::ModuleLoader> loading;
    {
        const LoadCrashWatch watch;
        loading.emplace(modulePath);
        if (!loading->Ready() && watch.Crash()) {
            WriteLine(outcome, {{"loadCrash", *watch.Crash()}});
            return kModuleCrashed;
        }
    }
    const tools::ModuleLoader& module = *loading;
    if (!module.Ready()) {
        WriteLine(outcome, {{"moduleError", module.Error()}});
        return kBadInput;
    }
    WriteLine(outcome, {{"notes", WatchModuleEnvironment(module)}});
    const HostLibraryRecord hostLibrary = BindHostLibraryRecord();
    OutcomeListener listener(outcome, words);
    ReplayRecording(recording, module, hostLibrary, listener, checked());
    WriteLine(outcome, {{"finished", true}});
    return kChecksHeld;
}

// How long the parent's reading may take to hand its facts: a pass over the recording, which
// reads far faster than a megabyte in 0.1 s however slow the disk.
std::chrono::milliseconds FactsTimeLimit(const std::string& recordingPath) {
    const std::optional<FileStamp> stamp = StampOf(recordingPath);
    return std::chrono::seconds(60) + std::chrono::milliseconds(stamp ? stamp->size / 10'000 : 0);
}

int LeaveError(OutcomeWriter& outcome, int status, const std::string& message, std::optional<std::uint64_t> offset = {}) {
    try {
        WriteLine(outcome,
                  {{"error",
                    {{"status", status}, {"message", message}, {"byteOffset", offset ? Report(*offset) : Report()}}}});
    } catch (const ToolError&) {
        // Nowhere to say it but here.
        std::fprintf(stderr, "zgxhost: error: %s\n", message.c_str());
    }
    return status;
}

}  // namespace

int RunReplayChild(const std::string& recordingPath, const std::string& modulePath, const std::string& outcomePath,
                   const std::optional<std::string>& channelPath, const std::optional<std::string>& factsPath) {
    std::optional<ChildChannel> channel;
    if (channelPath) channel.emplace(ChildChannel::Open(*channelPath));
    ChannelWords* words = channel ? &channel->Words() : nullptr;
#if !defined(_WIN32)
    // The crash's description goes to the parent, which knows the call from the unit.
    InstallCrashHandler(words);
#endif
    std::optional<OutcomeWriter> written;
    written.emplace(outcomePath);
    OutcomeWriter& outcome = *written;
    int status = kToolFailed;
    try {
        if (factsPath) {
            // Nothing of the recording is taken before the parent's reading has checked it all.
            std::optional<HandedFacts> handed = AwaitFacts(*factsPath, FactsTimeLimit(recordingPath));
            if (!handed) throw ToolError("zgxhost's reading of the recording failed; the replay was not made");
            RecordingFilePasses passes(recordingPath, std::move(handed->first), kLeftInFileBytes);
            status = ReplayInto(outcome, passes, modulePath, words,
                                [&]() -> std::optional<ReplayFacts> { return std::move(handed->facts); });
        } else {
            // The checks on the first reading of the file, when it serves for them; their verdict
            // is taken where their own pass would have come, once the module is loaded.
            std::optional<CallCheck> check;
            RecordingFilePasses passes(recordingPath, [&check](std::uint64_t fileBytes, const RecordedCall& call) {
                if (!check) check.emplace(fileBytes);
                check->Check(call);
            });
            // The parent refuses such a recording too, but only once its own reading ends.
            if (passes.Head().slotListHash != recording::SlotListHash()) {
                throw InputError("recording '" + recordingPath + "' was made against other slot lists");
            }
            status = ReplayInto(outcome, passes, modulePath, words, [&]() -> std::optional<ReplayFacts> {
                if (!passes.FirstPassVisited()) return std::nullopt;
                if (!check) check.emplace(passes.Head().fileBytes);  // a recording of no calls
                return check->Finish();
            });
        }
    } catch (const MalformedRecording& error) {
        status = LeaveError(outcome, kBadInput, "recording '" + recordingPath + "': " + error.what(), error.Offset());
    } catch (const InputError& error) {
        status = LeaveError(outcome, kBadInput, error.what());
    } catch (const std::bad_alloc&) {
        status = LeaveError(outcome, kToolFailed, "zgxhost ran out of memory; a 32-bit process has at most 4 GB");
    } catch (const std::exception& error) {
        status = LeaveError(outcome, kToolFailed, error.what());
    }
    written.reset();
    if (words != nullptr) words->finished.store(1, std::memory_order_release);
    // Whatever the recording left live (a host that crashed deleted no driver) is left so: the
    // process ends here, without the leak checks of a sanitizer build counting it as ours.
    std::_Exit(status);
}

ChildFailure::ChildFailure(const Report& error)
    : std::runtime_error(error.value("message", std::string("the replay process failed"))),
      status(error.value("status", kToolFailed)),
      message(what()) {
    if (error.contains("byteOffset") && error["byteOffset"].is_number_unsigned()) {
        offset = error["byteOffset"].get<std::uint64_t>();
    }
}

}  // namespace tolm::zgxhost
