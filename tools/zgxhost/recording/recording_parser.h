#pragma once
// A recording's bytes read into its model, every field checked before it is used or anything
// is made from it.
#include <cstdint>
#include <vector>

#include "tools/zgxhost/recording/recording.h"

namespace tolm::zgxhost {

// Throws MalformedRecording; a record cut short at the end is no fault, it sets cutAt.
Recording ParseRecording(const std::vector<std::uint8_t>& bytes);

}  // namespace tolm::zgxhost
