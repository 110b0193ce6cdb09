#include "tools/zgxhost/replay/replay_child.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "host/driver_interface.h"
#include "host/mesh_records.h"
#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/child/child_channel.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/replay/debugger_lines.h"
#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/replay/recording_file.h"
#include "tools/zgxhost/replay/replay_environment.h"
#include "tools/zgxhost/replay/replay_identities.h"
#include "tools/zgxhost/replay/replay_process.h"
#include "tools/zgxhost/replay/slot_caller.h"
#include "tools/zgxhost/session/host_library_record.h"
#include "tools/zgxhost/session/load_crash_watch.h"
#include "tools/zgxhost/system/platform_io.h"

#if !defined(_WIN32)
#include "tools/zgxhost/child/crash_handler.h"
#endif

namespace tolm::zgxhost {
namespace {

using namespace recording;

class Replayer {
public:
    Replayer(const Recording& recording, const tools::ModuleLoader& module, const HostLibraryRecord& hostLibrary)
        : identities_(recording), module_(module), hostLibrary_(hostLibrary) {}

    ObservedCall Replay(const RecordedCall& call) {
        ObservedCall observed;
        observed.sequence = call.sequence;
        observed.written.resize(call.written.size());
        observed.pointers.resize(call.pointers.size(), {static_cast<std::uint32_t>(ValueKind::Null), 0, 0});
        void* target = nullptr;
        if (call.where != Interface::Export) {
            target = reinterpret_cast<void*>(static_cast<std::uintptr_t>(identities_.AddressOf(call.target)));
            if (target == nullptr) {
                observed.notMade = "the module never handed out " + ValueText(call.target);
                return observed;
            }
        }
        // Rebuilt as the call found them: the earliest read of a byte is the host's.
        for (auto read = call.reads.rbegin(); read != call.reads.rend(); ++read) {
            const std::uint32_t at = identities_.AddressOf(read->where);
            if (at == 0) {
                observed.notMade = "the module never handed out " + ValueText(read->where);
                return observed;
            }
            std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), read->bytes.data(),
                        read->bytes.size());
        }
        for (const RecordedPointer& pointer : call.pointers) {
            if (pointer.side != PointerSide::Read) continue;
            const std::uint32_t value = identities_.AddressOf(pointer.what);
            std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(identities_.AddressOf(pointer.where))),
                        &value, sizeof value);
        }
        std::vector<std::uint32_t> arguments;
        for (const Value& argument : call.arguments) arguments.push_back(identities_.AddressOf(argument));
        if (call.where == Interface::Driver && call.slot == kBuildVertexBlock) RebuildVertices(call, arguments);
        FailTheAllocationThatFailed(call);
        hostLibrary_.clear();
        const std::optional<std::uint32_t> answer = Call(call, target, arguments);
        const WatchedCall watched = EndWatchedCall();
        BindAllocations(call, watched);
        if (answer) observed.result = AnswerValue(call, *answer);
        ObserveHostCalls(observed);
        ObserveEnvironment(watched, observed);
        ObserveWritten(call, observed);
        return observed;
    }

private:
    static constexpr unsigned kBuildVertexBlock = 79;

    // The vertices that a build gathered are the block's data, entry by entry in the order of
    // the indices: each is put back at its index in its group's vertex array.
    void RebuildVertices(const RecordedCall& call, const std::vector<std::uint32_t>& arguments) {
        const auto entries = std::find_if(call.written.begin(), call.written.end(), [](const RecordedBytes& written) {
            return written.where.kind == static_cast<std::uint32_t>(ValueKind::BlockData);
        });
        if (entries == call.written.end() || arguments.size() < 2 || arguments[0] == 0 || arguments[1] == 0) return;
        auto* source = reinterpret_cast<MeshSource*>(static_cast<std::uintptr_t>(arguments[0]));
        auto* groups = const_cast<MeshGroup*>(source->groups);
        // Each group's vertex array by its identity, grown to reach its highest index first:
        // groups may share one array.
        std::vector<Value> arrays(source->groupCount);
        std::map<std::uint64_t, std::size_t> reach;
        for (std::uint32_t i = 0; i < source->groupCount; ++i) {
            const MeshGroup& group = groups[i];
            if (group.triangles == 0) continue;
            arrays[i] = identities_.ValueAt(Word(group.vertices));
            if (arrays[i].kind != static_cast<std::uint32_t>(ValueKind::HostBlock)) return;
            std::uint32_t highest = 0;
            for (std::uint32_t j = 0; j < group.triangles * kEntriesPerTriangle; ++j) {
                highest = std::max(highest, group.indices[j]);
            }
            std::size_t& bytes = reach[IdentityKey(arrays[i])];
            bytes = std::max(bytes, arrays[i].offset + std::size_t{highest} * group.stride + sizeof(VertexEntry));
        }
        for (const auto& [key, bytes] : reach) {
            identities_.AtLeast({static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key), 0}, bytes);
        }
        std::size_t entry = 0;
        for (std::uint32_t i = 0; i < source->groupCount; ++i) {
            MeshGroup& group = groups[i];
            if (group.triangles == 0) continue;
            auto* vertices =
                reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(identities_.AddressOf(arrays[i])));
            group.vertices = vertices;
            for (std::uint32_t j = 0;
                 j < group.triangles * kEntriesPerTriangle && entry + sizeof(VertexEntry) <= entries->bytes.size();
                 ++j) {
                std::memcpy(vertices + std::size_t{group.indices[j]} * group.stride, entries->bytes.data() + entry,
                            sizeof(VertexEntry));
                entry += sizeof(VertexEntry);
            }
        }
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
        if (call.result && IsIdentity(*call.result) && !identities_.Bound(*call.result) && answer != 0) {
            identities_.Bind(*call.result, answer);
        }
        return identities_.ValueAt(answer);
    }

    // The recorded pointers among what the call gave back name the blocks that it made: the
    // object's block word names the block, the block's data word its entries.
    void ObserveWritten(const RecordedCall& call, ObservedCall& observed) {
        for (bool bound = true; bound;) {
            bound = false;
            for (const RecordedPointer& pointer : call.pointers) {
                if (pointer.side != PointerSide::Written || !IsIdentity(pointer.what) ||
                    identities_.Bound(pointer.what) || !identities_.Bound(pointer.where)) {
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
            const auto* at = reinterpret_cast<const std::uint8_t*>(
                static_cast<std::uintptr_t>(identities_.AddressOf(written.where)));
            observed.written[i] = {true, {at, at + written.bytes.size()}};
        }
        for (std::size_t i = 0; i < call.pointers.size(); ++i) {
            const RecordedPointer& pointer = call.pointers[i];
            if (pointer.side != PointerSide::Written || !identities_.Bound(pointer.where)) continue;
            observed.pointers[i] = identities_.ValueAt(WordAt(identities_.AddressOf(pointer.where)));
        }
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
    // again, at the same request.
    static void FailTheAllocationThatFailed(const RecordedCall& call) {
        std::optional<std::size_t> failing;
        for (std::size_t i = 0; i < call.allocations.size(); ++i) {
            if (call.allocations[i].given.kind == static_cast<std::uint32_t>(ValueKind::Null)) {
                failing = i;
                break;
            }
        }
        BeginWatchedCall(failing);
    }

    // The blocks that the call's allocations gave are the recorded ones, in the same order: a
    // block made and freed within the call is named by its identity too.
    void BindAllocations(const RecordedCall& call, const WatchedCall& watched) {
        if (!watched.allocations) return;
        for (std::size_t i = 0; i < call.allocations.size() && i < watched.allocations->size(); ++i) {
            const Value& given = call.allocations[i].given;
            const std::uint32_t address = (*watched.allocations)[i];
            if (address != 0 && IsIdentity(given) && !identities_.Bound(given)) identities_.Bind(given, address);
        }
    }

    void ObserveEnvironment(const WatchedCall& watched, ObservedCall& observed) {
        if (watched.debuggerOutput) observed.debuggerLines = ModuleDebuggerLines(*watched.debuggerOutput);
        if (!watched.processHeapFrees) return;
        observed.freed.emplace();
        for (std::uint32_t address : *watched.processHeapFrees) observed.freed->push_back(identities_.ValueAt(address));
        for (std::uint32_t address : *watched.processHeapFrees) identities_.Forget(address);
    }

    ReplayIdentities identities_;
    const tools::ModuleLoader& module_;
    const HostLibraryRecord& hostLibrary_;
};

void WriteLine(std::FILE* outcome, const Report& document) {
    const std::string line = document.dump(-1, ' ', false, Report::error_handler_t::replace) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), outcome) != line.size() || std::fflush(outcome) != 0) {
        throw ToolError("cannot write the replay's outcome file");
    }
}

}  // namespace

namespace {

// Runs the replay; anything that stops it goes to the outcome's "error" line.
int ReplayInto(std::FILE* outcome, const Recording& recording, const std::string& modulePath, ChannelWords* words) {
    const auto announce = [words](std::uint32_t unit) {
        if (words != nullptr) words->unit.store(unit, std::memory_order_release);
    };
    // A tracing build replayed here records nothing: the file that TOLM_RECORD names may be
    // the very recording being replayed.
    SetEnvironment("TOLM_RECORD", "");
    announce(kLoadingUnit);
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
    Replayer replayer(recording, module, hostLibrary);
    std::size_t hostCall = 0;
    for (const RecordedCall& call : recording.calls) {
        // Calls that the module made itself are part of the call after them.
        if (call.depth != 0) continue;
        announce(CallUnit(hostCall++));
        WriteLine(outcome, ObservationDocument(replayer.Replay(call)));
    }
    WriteLine(outcome, {{"finished", true}});
    return kChecksHeld;
}

int LeaveError(std::FILE* outcome, int status, const std::string& message, std::optional<std::uint64_t> offset = {}) {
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
                   const std::optional<std::string>& channelPath) {
    std::optional<ChildChannel> channel;
    if (channelPath) channel.emplace(ChildChannel::Open(*channelPath));
    ChannelWords* words = channel ? &channel->Words() : nullptr;
#if !defined(_WIN32)
    // The crash's description goes to the parent, which knows the call from the unit.
    InstallCrashHandler(words);
#endif
    std::FILE* outcome = OpenFile(outcomePath, "wb");
    if (outcome == nullptr) throw ToolError("cannot write the replay's outcome file '" + outcomePath + "'");
    int status = kToolFailed;
    try {
        status = ReplayInto(outcome, ReadRecordingFile(recordingPath), modulePath, words);
    } catch (const MalformedRecording& error) {
        status = LeaveError(outcome, kBadInput, "recording '" + recordingPath + "': " + error.what(), error.Offset());
    } catch (const InputError& error) {
        status = LeaveError(outcome, kBadInput, error.what());
    } catch (const std::bad_alloc&) {
        status = LeaveError(outcome, kToolFailed, "zgxhost ran out of memory; a 32-bit process has at most 4 GB");
    } catch (const std::exception& error) {
        status = LeaveError(outcome, kToolFailed, error.what());
    }
    std::fclose(outcome);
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
