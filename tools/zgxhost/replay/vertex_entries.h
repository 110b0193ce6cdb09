#pragma once
// The vertices that a build copied, put back from the recording's entries items (format 2.0,
// where the block's data is kept as page digests): each group's entries into its vertex array,
// which the replay has made as a host block.
#include <cstdint>
#include <optional>
#include <string>

#include "host/mesh_records.h"
#include "tools/zgxhost/recording/call_passes.h"
#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/replay/put_back_guard.h"
#include "tools/zgxhost/replay/replay_identities.h"

namespace tolm::zgxhost {

struct EntriesRefusal {
    std::uint64_t at;  // of the item, or of the call record when an item is missing
    std::string what;
};

// The entries items of `call` are, one for each group of `mesh` with triangles, in order, the
// group's vertices from its lowest index to its highest: each is put back there, changing no
// byte that `read` keeps. Else nothing more is put back, and the refusal says which item is not.
// Entries that the reader left in the file come from `file` a piece at a time.
std::optional<EntriesRefusal> PutBackVertexEntries(const RecordedCall& call, const MeshSource& mesh,
                                                   ReplayIdentities& identities, const PutBackGuard& read,
                                                   CallPasses& file);

}  // namespace tolm::zgxhost
