#pragma once
// The words that a child process of this program says to its parent while it runs, in a few
// bytes of memory that both map: which unit of work it is in (a session step, a replayed
// call), that it has left its outcome, and, natively, its crash line. Saying a word is a
// store, not a system call or a debugger event, so that a child may announce hundreds of
// thousands of units; the parent polls.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tolm::zgxhost {

struct ChannelWords {
    // 0 before the first unit; the child's own numbering after that.
    std::atomic<std::uint32_t> unit;
    // Set once the outcome is left: an exit status from then on is the child's own.
    std::atomic<std::uint32_t> finished;
    // Set once the child collects the module's debugger output itself (Windows): a debugger
    // text that comes after it came by another route.
    std::atomic<std::uint32_t> collecting;
    // The native crash handler's description, written from a signal handler.
    std::atomic<std::uint32_t> crashLength;
    char crash[1024];
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the words are shared between processes");

// A mapping of the words in a file of its own: the parent makes it, the child opens it by
// name. Throws ToolError naming the file.
class ChildChannel {
public:
    // The parent's side: a new temporary file.
    static ChildChannel Make();
    // The child's side, from the name that the parent passed.
    static ChildChannel Open(const std::string& path);
    ChildChannel(ChildChannel&& other) noexcept;
    ChildChannel& operator=(ChildChannel&&) = delete;
    ~ChildChannel();

    ChannelWords& Words() const { return *words_; }
    const std::string& Path() const { return path_; }

private:
    ChildChannel(std::string path, ChannelWords* words, bool owner, std::intptr_t handle);

    std::string path_;
    ChannelWords* words_;
    bool owner_;            // the parent removes the file
    std::intptr_t handle_;  // the Windows mapping; unused natively
};

// The command-line option that names the channel to the child.
inline constexpr const char* kChannelOption = "--channel";

}  // namespace tolm::zgxhost
