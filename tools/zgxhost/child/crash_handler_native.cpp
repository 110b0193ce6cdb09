/*
 * Turns a fatal signal in the session process into one line of text and an exit status, without
 * using the heap. InstallCrashHandler stores where the line goes and registers OnCrash, which
 * builds the text in a fixed-size Line, has AddPlace look up the faulting instruction in
 * /proc/self/maps, and leaves the result in the channel or on the error stream. NoteCrashStep
 * records the current step beforehand, for the error-stream form alone.
 */
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>

#include "tools/zgxhost/child/crash_handler.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

ChannelWords* crashWords = nullptr;
// -1 means that no step was noted yet. This type can be read in a signal handler that interrupts a
// store to it.
volatile std::sig_atomic_t crashStep = -1;
// A module that overflows its stack leaves none for the handler.
char alternateStack[64 * 1024];

// Text built in place: no allocation in a signal handler.
class Line {
public:
    // Text past the 1024 bytes is cut off, not refused: with 1020 bytes used, adding 10 copies 4,
    // and later calls copy none.
    void Add(const char* text, std::size_t size) {
        size = size < sizeof text_ - size_ ? size : sizeof text_ - size_;
        std::memcpy(text_ + size_, text, size);
        size_ += size;
    }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    // Eight digits, highest first, which fits the 32-bit addresses here: 0x1234 becomes
    // "0x00001234". The shift runs from 28 down to 0 in steps of 4.
    void Hex(std::uintptr_t value) {
        char digits[11] = "0x";
        for (int i = 0; i < 8; ++i) digits[2 + i] = "0123456789abcdef"[(value >> (28 - 4 * i)) & 0xF];
        Add(digits, 10);
    }
    void CopyTo(ChannelWords& words) const {
        // The bytes go in before the length is stored with release order, so a parent that loads a
        // nonzero length with acquire order also sees the whole text.
        std::memcpy(words.crash, text_, size_ < sizeof words.crash ? size_ : sizeof words.crash);
        words.crashLength.store(static_cast<std::uint32_t>(size_ < sizeof words.crash ? size_ : sizeof words.crash),
                                std::memory_order_release);
    }
    // write may take part of the text, so the rest is retried; an error or a zero result ends the
    // attempt.
    void WriteTo(int fd) const {
        for (std::size_t done = 0; done < size_;) {
            const ssize_t written = write(fd, text_ + done, size_ - done);
            if (written <= 0) return;
            done += static_cast<std::size_t>(written);
        }
    }

private:
    char text_[1024];
    std::size_t size_ = 0;
};

// Reads lowercase digits, as /proc/self/maps prints them, and leaves the cursor on the first other
// character. False when there was no digit at all.
bool ParseHex(const char*& cursor, std::uintptr_t& value) {
    value = 0;
    const char* start = cursor;
    for (;; ++cursor) {
        const char c = *cursor;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uintptr_t>(digit);
    }
    return cursor != start;
}

void SkipField(const char*& cursor) {
    while (*cursor == ' ') ++cursor;
    while (*cursor != ' ' && *cursor != '\0') ++cursor;
    while (*cursor == ' ') ++cursor;
}

// Where a mapped file's first mapping starts: its load base, from which offsets count.
struct MappedFile {
    char path[512] = "";
    std::uintptr_t base = 0;
};

// Adds "library+0x1234" for `address`, from /proc/self/maps; the bare address outside files.
void AddPlace(Line& out, std::uintptr_t address) {
    // Static, so that these buffers take no room on the 64 KiB signal stack.
    static char buffer[4096];
    static char line[700];
    static MappedFile lastFile;
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    std::size_t lineSize = 0;
    bool found = false;
    // A line may span two reads: line and lineSize carry its beginning over to the next buffer.
    for (ssize_t read_ = 0; fd >= 0 && !found && (read_ = read(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t i = 0; i < read_ && !found; ++i) {
            if (buffer[i] != '\n') {
                // Characters beyond 699 are dropped, but the line is still consumed up to its
                // newline.
                if (lineSize < sizeof line - 1) line[lineSize++] = buffer[i];
                continue;
            }
            line[lineSize] = '\0';
            lineSize = 0;
            // "start-end perms offset dev inode path"
            const char* cursor = line;
            std::uintptr_t start = 0, end = 0, offset = 0;
            if (!ParseHex(cursor, start) || *cursor++ != '-' || !ParseHex(cursor, end)) continue;
            SkipField(cursor);
            if (!ParseHex(cursor, offset)) continue;
            SkipField(cursor);
            SkipField(cursor);
            const char* path = cursor;
            // The maps are listed by rising address, so a file's mapping at offset 0 is met before
            // its later ones and gives their common base.
            if (offset == 0 && *path == '/') {
                std::strncpy(lastFile.path, path, sizeof lastFile.path - 1);
                lastFile.base = start;
            }
            if (address < start || address >= end) continue;
            found = true;
            // The address lies in memory that no file backs. found ends the outer loop too, and
            // the bare address is written below.
            if (*path != '/') break;
            // Segments need not lie in memory as they do in the file. With a first mapping at
            // 0xf7d00000 and code at 0xf7d20000 from file offset 0x1f000, address 0xf7d21234 gives
            // +0x00021234 from the noted base; start - offset would give 0x00020234. That form
            // serves when no mapping at offset 0 was noted for the path.
            const std::uintptr_t base = std::strcmp(path, lastFile.path) == 0 ? lastFile.base : start - offset;
            const char* name = std::strrchr(path, '/') + 1;
            out.Add(name);
            out.Add("+");
            out.Hex(address - base);
            if (fd >= 0) close(fd);
            return;
        }
    }
    if (fd >= 0) close(fd);
    out.Hex(address);
    out.Add(" (in no library)");
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "segmentation fault";
        case SIGBUS: return "bus error";
        case SIGFPE: return "arithmetic exception";
        case SIGILL: return "illegal instruction";
        case SIGABRT: return "abort";
        case SIGTRAP: return "breakpoint";
        default: return "signal";
    }
}

const char* SignalId(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        default: return "?";
    }
}

// Builds a line such as "segmentation fault writing 0x00000010 (signal SIGSEGV) at
// NAME+0x00021234". The registers come from the interrupted context, since the handler's own would
// point into this function.
void OnCrash(int signal, siginfo_t* info, void* context) {
    const auto* machine = &static_cast<ucontext_t*>(context)->uc_mcontext;
    const auto instruction = static_cast<std::uintptr_t>(machine->gregs[REG_EIP]);
    Line line;
    if (crashWords == nullptr) {
        line.Add("zgxhost: error: the module crashed the session");
        if (crashStep >= 0) {
            const std::string_view doing = DoingOf(static_cast<Step>(crashStep));
            line.Add(" while ");
            line.Add(doing.data(), doing.size());
        }
        line.Add(": ");
    }
    line.Add(SignalName(signal));
    // Only these two signals get an address, because si_addr is then the memory that was accessed.
    if (signal == SIGSEGV || signal == SIGBUS) {
        // The page-fault error code says whether the access was a write.
        line.Add((machine->gregs[REG_ERR] & 2) != 0 ? " writing " : " reading ");
        line.Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    }
    line.Add(" (signal ");
    line.Add(SignalId(signal));
    line.Add(") at ");
    AddPlace(line, instruction);
    if (crashWords != nullptr) {
        line.CopyTo(*crashWords);
    } else {
        line.Add("\n");
        line.WriteTo(STDERR_FILENO);
    }
    // _exit skips exit handlers and static destructors, which could crash or hang in a process
    // this damaged.
    _exit(kModuleCrashed);
}

}  // namespace

void InstallCrashHandler(ChannelWords* words) {
    crashWords = words;
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    // The alternate stack applies to the thread that calls this, and SA_ONSTACK below makes the
    // handler use it.
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    // SA_RESETHAND restores the default action on entry, so the same signal raised again inside
    // the handler ends the process instead of looping.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // A breakpoint that the module executes is a crash, as it is for a host without a debugger.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) sigaction(signal, &action, nullptr);
}

void NoteCrashStep(Step step) { crashStep = static_cast<std::sig_atomic_t>(step); }

}  // namespace tolm::zgxhost
