/*
 * Turns a Difference, with the tree of differences that follow from it, into printed lines or a
 * JSON object. Both forms walk `following` depth first by calling themselves, and hand the two
 * sides' labels down unchanged.
 */
#include "tools/zgxhost/replay/difference_report.h"

#include <cstdio>

namespace tolm::zgxhost {

void PrintNamedDifference(const Difference& difference, const char* indent, const std::string& expectedName,
                     const std::string& gotName) {
    std::printf("%scall %u %s: %s: %s %s, %s %s\n", indent, difference.call, difference.slot.c_str(),
                difference.field.c_str(), expectedName.c_str(), difference.expected.c_str(), gotName.c_str(),
                difference.got.c_str());
    for (const Difference& follower : difference.following) {
        // The indent is fixed and does not grow with depth: a follower of a follower starts in the
        // same column.
        PrintNamedDifference(follower, "    follows from it: ", expectedName, gotName);
    }
}

Report DifferenceDocument(const Difference& difference, const char* expectedKey, const char* gotKey) {
    Report document = {{"call", difference.call},
                       {"slot", difference.slot},
                       {"field", difference.field},
                       {expectedKey, difference.expected},
                       {gotKey, difference.got}};
    // Made an array at once, so that a difference without followers gives [] and not null.
    Report following = Report::array();
    for (const Difference& follower : difference.following) {
        following.push_back(DifferenceDocument(follower, expectedKey, gotKey));
    }
    document["following"] = following;
    return document;
}

}  // namespace tolm::zgxhost
