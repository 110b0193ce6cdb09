/*
 * Compares a replayed block with page digests, and finds the first differing triangle though a
 * digest holds no bytes. The length is checked first, then the pages in order. For a page whose
 * digest differs, Gather rebuilds its bytes from the mesh, and they count as the recorded ones
 * when they give the recorded digest. With them the differing byte, and so its triangle, can be
 * found; without them the result names just the page and its two digests.
 */
#include "tools/zgxhost/replay/digest_comparison.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/page_digest.h"
#include "tools/zgxhost/recording/value_text.h"

namespace tolm::zgxhost {
namespace {

using recording::kDigestPageBytes;

std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string DigestText(std::uint64_t digest) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

// The block data that the build should have gathered, from byte `from` on, `count` bytes: each
// entry the leading bytes of the vertex that its index names, group after group. False when
// the mesh has fewer entries.
bool Gather(const MeshSource& mesh, std::size_t from, std::size_t count, std::uint8_t* out) {
    // The range is widened to whole entries, `last` being one past the end. If an entry had 12
    // bytes, 4096 bytes from 4096 on would give 341 and 683: entry 341 starts at 4092 and entry
    // 682 ends at 8196, so both lie partly outside.
    std::size_t first = from / sizeof(VertexEntry);
    const std::size_t last = (from + count + sizeof(VertexEntry) - 1) / sizeof(VertexEntry);
    // The number of entries in the groups already passed; subtracted from `first`, it gives the
    // place in this group's indices.
    std::size_t groupStart = 0;
    for (std::uint32_t g = 0; g < mesh.groupCount && first < last; ++g) {
        const MeshGroup& group = mesh.groups[g];
        if (group.triangles == 0) continue;
        const std::size_t entries = std::size_t{group.triangles} * kEntriesPerTriangle;
        // `first` is not reset between groups: a group that ends before it is passed over, and a
        // range that spans two groups goes on in the second.
        for (; first < last && first < groupStart + entries; ++first) {
            // The vertex's address in 32-bit arithmetic, as the build computes it.
            const std::uint32_t index = group.indices[first - groupStart];
            const auto* vertex = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(
                static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(group.vertices)) + index * group.stride));
            std::uint8_t entry[sizeof(VertexEntry)];
            std::memcpy(entry, vertex, sizeof entry);
            // The entry is cut to the part inside the range. In the 12-byte example, entry 341
            // starts at 4092 and the range at 4096, so its last 8 bytes go to the start of `out`.
            const std::size_t at = first * sizeof(VertexEntry);
            const std::size_t start = std::max(at, from);
            const std::size_t end = std::min(at + sizeof(VertexEntry), from + count);
            std::memcpy(out + (start - from), entry + (start - at), end - start);
        }
        groupStart += entries;
    }
    // The groups ran out before the range was filled when these differ; `out` may then be partly
    // written.
    return first == last;
}

}  // namespace

std::vector<std::uint64_t> PageDigests(const std::uint8_t* bytes, std::size_t count) {
    std::vector<std::uint64_t> pages;
    // The last page may be short and is digested at its own length; no bytes give no pages.
    for (std::size_t at = 0; at < count; at += kDigestPageBytes) {
        pages.push_back(recording::PageDigest(bytes + at, std::min<std::size_t>(kDigestPageBytes, count - at)));
    }
    return pages;
}

std::optional<DigestDifference> CompareDigested(const RecordedDigest& recorded, const std::uint8_t* bytes,
                                                std::size_t count, const MeshSource* mesh) {
    const std::string where = "gave back " + ValueText(recorded.where);
    // The page sizes below are worked out from `count`, so the lengths must agree before a page is
    // read.
    if (count != recorded.bytes) {
        return DigestDifference{where + ", its length", std::to_string(recorded.bytes) + " bytes",
                                std::to_string(count) + " bytes"};
    }
    for (std::size_t page = 0; page < recorded.pages.size(); ++page) {
        const std::size_t start = page * kDigestPageBytes;
        const std::size_t size = std::min<std::size_t>(kDigestPageBytes, count - start);
        const std::uint64_t replayed = recording::PageDigest(bytes + start, size);
        if (replayed == recorded.pages[page]) continue;
        std::vector<std::uint8_t> gathered(size);
        // The mesh may differ from the one recorded, so its bytes are used only when their digest
        // is the recorded one.
        const bool regathered = mesh != nullptr && Gather(*mesh, start, size, gathered.data()) &&
                                recording::PageDigest(gathered.data(), size) == recorded.pages[page];
        if (!regathered) {
            return DigestDifference{
                where + ", page " + std::to_string(page) + " (bytes at +" +
                    std::to_string(recorded.where.offset + start) + ")",
                "kept as digest " + DigestText(recorded.pages[page]) + ", its bytes not in the recording",
                "digest " + DigestText(replayed)};
        }
        // The gathered page has the recorded digest and the replayed page has not, so the two must
        // differ somewhere and the search stops before the end.
        const std::size_t differs =
            start + static_cast<std::size_t>(std::mismatch(gathered.begin(), gathered.end(), bytes + start).first -
                                             gathered.begin());
        const std::size_t triangle = differs / kTriangleBytes;
        // The triangle is shown from its own start, which may lie in the page before: hence a
        // second Gather for the triangle alone. If a triangle had 36 bytes, a difference at byte
        // 2530 would be in triangle 70, from byte 2520.
        const std::size_t triangleAt = triangle * kTriangleBytes;
        const std::size_t triangleBytes = std::min<std::size_t>(kTriangleBytes, count - triangleAt);
        std::uint8_t expected[kTriangleBytes];
        if (!Gather(*mesh, triangleAt, triangleBytes, expected)) break;
        return DigestDifference{where + ", triangle " + std::to_string(triangle) + " (bytes at +" +
                                    std::to_string(recorded.where.offset + triangleAt) + ")",
                                HexBytes(expected, triangleBytes), HexBytes(bytes + triangleAt, triangleBytes)};
    }
    return std::nullopt;
}

}  // namespace tolm::zgxhost
