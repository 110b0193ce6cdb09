#pragma once
// zgxhost diff: two recordings compared call by call (the same host before and after a change),
// in the replay verdict's form: the first recording's calls are what is expected, the second's
// what was got, identities compared as identities, so that two recordings of one session at
// other addresses and in other processes are the same.
#include <string>

namespace tolm::zgxhost {

// Prints the verdict (text, or one JSON document on every exit, to
// tools/zgxhost/replay/recording-diff.schema.json) and returns the exit status: 0 the same,
// 1 differences, 2 a recording that cannot be read or is malformed, or two made against other
// slot lists, 4 when zgxhost cannot go on.
int RunDiff(const std::string& firstPath, const std::string& secondPath, bool json);

}  // namespace tolm::zgxhost
