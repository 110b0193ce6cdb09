#include "tools/zgxhost/replay/dump.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/recording/value_text.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

constexpr const char* kHeapNames[] = {"the process heap", "the module's heap"};

const char* HeapName(std::uint32_t heap) { return heap < std::size(kHeapNames) ? kHeapNames[heap] : "a heap"; }

// The first bytes in hexadecimal, enough to tell records apart on one line; a pointer word
// shows as "pppppppp", as its address differs from run to run (its identity is on its own line).
std::string HexStart(const RecordedCall& call, PointerSide side, const RecordedBytes& item) {
    constexpr std::size_t kShown = 32;
    const std::vector<std::uint8_t>& bytes = item.bytes;
    auto isPointer = [&](std::size_t i) {
        for (const RecordedPointer& pointer : call.pointers) {
            if (pointer.side == side && pointer.where.kind == item.where.kind &&
                pointer.where.ordinal == item.where.ordinal && pointer.where.offset <= item.where.offset + i &&
                item.where.offset + i < pointer.where.offset + 4) {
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
    for (const RecordedBytes& read : call.reads) {
        std::printf("    read %s: %zu bytes %s\n", ValueText(read.where).c_str(), read.bytes.size(),
                    HexStart(call, PointerSide::Read, read).c_str());
    }
    for (const RecordedAllocation& allocation : call.allocations) {
        std::printf("    allocation of %u bytes from %s: %s\n", allocation.bytes, HeapName(allocation.heap),
                    allocation.given.kind == static_cast<std::uint32_t>(ValueKind::Null)
                        ? "failed"
                        : ValueText(allocation.given).c_str());
    }
    for (const HostLibraryCall& host : call.hostCalls) {
        const char* name = host.function < std::size(kHostFunctionNames) ? kHostFunctionNames[host.function].data()
                                                                         : "an unknown host function";
        std::string arguments =
            host.text.empty() ? ValueText(host.first) + ", " + ValueText(host.second) : "\"" + host.text + "\"";
        std::printf("    host call %s(%s)\n", name, arguments.c_str());
    }
    for (const RecordedFree& freed : call.freed) {
        const std::string size = freed.bytes ? " of " + std::to_string(*freed.bytes) + " bytes" : "";
        std::printf("    freed %s%s to %s\n", ValueText(freed.block).c_str(), size.c_str(), HeapName(freed.heap));
    }
    for (const RecordedBytes& written : call.written) {
        std::printf("    gave back %s: %zu bytes %s\n", ValueText(written.where).c_str(), written.bytes.size(),
                    HexStart(call, PointerSide::Written, written).c_str());
    }
    for (const RecordedPointer& pointer : call.pointers) {
        std::printf("    pointer at %s: %s\n", ValueText(pointer.where).c_str(), ValueText(pointer.what).c_str());
    }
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
