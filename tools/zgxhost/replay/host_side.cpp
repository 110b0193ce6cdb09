/*
 * Puts the host's memory back as a recorded call found it: first the bytes of each read, then the
 * pointer words, each at the address that `identities` gives for its recorded place. Both passes
 * skip the places that ModulesOwn names and stop at the first place with no address.
 */
#include "tools/zgxhost/replay/host_side.h"

#include <cstdint>
#include <cstring>

#include "tools/zgxhost/recording/value_text.h"

namespace tolm::zgxhost {

using namespace recording;

bool ModulesOwn(const Value& where) {
    return where.kind == static_cast<std::uint32_t>(ValueKind::ModuleRecord) ||
           where.kind == static_cast<std::uint32_t>(ValueKind::BlockData);
}

std::string RebuildHostSide(const RecordedCall& call, ReplayIdentities& identities, CallPasses* file) {
    for (auto read = call.reads.rbegin(); read != call.reads.rend(); ++read) {
        if (ModulesOwn(read->where)) continue;
        const std::uint32_t at = identities.AddressOf(read->where);
        // Whatever was written before this return stays written.
        if (at == 0) return "the module never handed out " + ValueText(read->where);
        auto* into = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(at));
        // Bytes left in the recording's file need `file` to be set; the null default serves calls
        // whose reads are all in memory.
        if (read->inFile) {
            file->CopyRange(*read->inFile, 0, into, read->inFile->length);
        } else if (!read->bytes.empty()) {  // an empty vector may hold no address to copy from
            std::memcpy(into, read->bytes.data(), read->bytes.size());
        }
    }
    // Pointer words go in after all the bytes, which would otherwise overwrite them where the two
    // overlap.
    for (const RecordedPointer& pointer : call.pointers) {
        if (pointer.side != PointerSide::Read || ModulesOwn(pointer.where)) continue;
        const std::uint32_t at = identities.AddressOf(pointer.where);
        if (at == 0) return "the module never handed out " + ValueText(pointer.where);
        // Only the place is refused at 0; a value of 0 is stored as it is.
        const std::uint32_t value = identities.AddressOf(pointer.what);
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), &value, sizeof value);
    }
    return {};
}

}  // namespace tolm::zgxhost
