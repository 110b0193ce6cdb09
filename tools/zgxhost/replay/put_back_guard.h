#pragma once
// What a build's entries, put back into the mesh's vertices before the build is replayed, may
// not change: the bytes that the build read. A session's vertices that overlap what its build
// read gathered those bytes as they were, so putting them back writes what is there already;
// an entry that would change one (a group count, a pointer, an index) is a file's, and would
// have the module read a mesh other than the one that the walk measured.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

namespace tolm::zgxhost {

class PutBackGuard {
public:
    // `bytes` at `address` that the build read and that must stay as they are.
    void Read(std::uint32_t address, std::uint64_t bytes);
    // A pointer word that the build read: it holds the replay's own address, which no entry
    // recorded elsewhere can hold, so it is kept as it is, not compared.
    void Pointer(std::uint32_t address);
    // Writes `bytes` at `address`, but for the pointer words among them; writes nothing and
    // answers false when that would change a byte that the build read.
    bool PutBack(std::uint32_t address, const std::uint8_t* bytes, std::size_t size) const;

private:
    bool InPointer(std::uint64_t address) const;
    std::map<std::uint64_t, std::uint64_t> read_;  // start → end, none overlapping or touching
    std::set<std::uint32_t> pointers_;
};

}  // namespace tolm::zgxhost
