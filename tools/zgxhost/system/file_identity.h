#pragma once
// What a UTF-8 path names, found without opening it for reading: which file it is, however
// it is spelt, and whether it is a regular file at all.
#include <cstdint>
#include <optional>
#include <string>

namespace tolm::zgxhost {

// Whether two paths name one file: the same device and inode natively, the same volume and
// file index on Windows, so that hard links, symbolic links, "..", and on Windows other
// letter cases, are seen through. A path to no file yet is compared by its absolute form.
bool SameFile(const std::string& first, const std::string& second);

// Why the file at `path` cannot be used as a file ("is a directory", "is not a regular file
// (...)"), found without opening it in a way that waits; nothing for a regular file or for
// no file at all.
std::optional<std::string> NotARegularFile(const std::string& path);

// Which state a file is in, enough to tell whether something wrote it in between: its
// identity, size and last write time.
struct FileStamp {
    std::uint64_t identity = 0;
    std::uint64_t size = 0;
    std::int64_t written = 0;  // in the system's finest unit
    bool operator==(const FileStamp&) const = default;
};

// Nothing when there is no file at `path` (or it cannot be looked at).
std::optional<FileStamp> StampOf(const std::string& path);

}  // namespace tolm::zgxhost
