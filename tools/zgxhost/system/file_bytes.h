#pragma once
// Reads files named by UTF-8 paths; the one place where opening a file differs between Windows
// (wide-character paths) and the native build.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tolm::zgxhost {

// A regular file open for reading, read in pieces: a large mesh need not be held whole.
class RegularFile {
public:
    // Throws InputError naming `what` ("mesh file") and the path when the path names a directory
    // or something other than a regular file (a device, a pipe), or cannot be opened.
    RegularFile(const std::string& path, const std::string& what);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Up to `size` bytes into `buffer`, 0 at the end; throws InputError when reading fails.
    std::size_t Read(char* buffer, std::size_t size);
    // Back to the first byte.
    void Rewind() { Seek(0); }
    // To the byte at `offset`, the next one read.
    void Seek(std::uint64_t offset);
    std::uint64_t Size() const { return size_; }

private:
    std::intptr_t handle_;  // a file descriptor, or a Windows handle
    std::uint64_t size_ = 0;
    std::string named_;  // "mesh file 'PATH'", for messages
};

// The file's bytes, with RegularFile's errors.
std::string ReadRegularFile(const std::string& path, const std::string& what);

}  // namespace tolm::zgxhost
