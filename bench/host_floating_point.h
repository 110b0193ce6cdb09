#pragma once
// The floating-point state of a host's thread when it calls the driver: every exception
// masked, round to nearest, and the precision flag that its own arithmetic raised set in both
// units. The guard's cost depends on the caller's state, so the camera cases fix it, once
// with the x87 condition codes clear, as a host that computes with SSE leaves them, and once
// with them set, as a host's own x87 compare or test leaves them.

namespace tolm::bench {

enum class ConditionCodes { Clear, Set };

void LoadHostFloatingPointState(ConditionCodes codes);

inline const char* NameOf(ConditionCodes codes) { return codes == ConditionCodes::Clear ? "clear" : "set"; }

}  // namespace tolm::bench
