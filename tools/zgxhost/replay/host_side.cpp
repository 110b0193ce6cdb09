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

std::string RebuildHostSide(const RecordedCall& call, ReplayIdentities& identities) {
    for (auto read = call.reads.rbegin(); read != call.reads.rend(); ++read) {
        if (ModulesOwn(read->where)) continue;
        const std::uint32_t at = identities.AddressOf(read->where);
        if (at == 0) return "the module never handed out " + ValueText(read->where);
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), read->bytes.data(), read->bytes.size());
    }
    for (const RecordedPointer& pointer : call.pointers) {
        if (pointer.side != PointerSide::Read || ModulesOwn(pointer.where)) continue;
        const std::uint32_t at = identities.AddressOf(pointer.where);
        if (at == 0) return "the module never handed out " + ValueText(pointer.where);
        const std::uint32_t value = identities.AddressOf(pointer.what);
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), &value, sizeof value);
    }
    return {};
}

}  // namespace tolm::zgxhost
