#pragma once
// One line of the tracing build's debugger output, put together in a fixed buffer on the
// caller's stack: nothing is allocated, no C library formatting runs, and the host's
// last-error value is the same after the line is written as before.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolm::trace {

class TraceLine {
public:
    // What a layer above adds after an address that is not null.
    using AddressNote = void (*)(TraceLine& line, const void* address);

    // Starts with the prefix of every line the module writes, "Tolm.dll: ".
    TraceLine();
    TraceLine(const TraceLine&) = delete;
    TraceLine& operator=(const TraceLine&) = delete;

    void Text(std::string_view text);
    // Below 65536 in decimal, from there on in hexadecimal: counts and sizes read as numbers,
    // handles and bit patterns as what they are.
    void Number(std::uint32_t value);
    // Always decimal, for the summary's counts.
    void Count(std::uint32_t value);
    // Eight hexadecimal digits, or "null", and then what the note set for the line adds: during
    // a recorded call, the address's identity in the recording, " (object 3)".
    void Address(const void* pointer);
    void NoteAddressesWith(AddressNote note) { addressNote_ = note; }
    // The line so far, without its ending.
    std::string_view Content() const { return {text_, length_}; }

    // Ends the line with a line feed and writes it to the debugger output. A line too long
    // for the buffer is cut and ends in "...".
    void Write();

private:
    // Room for a call with eight arguments or a camera record summarised, with some to spare.
    static constexpr std::size_t kCapacity = 320;
    // Kept free at the end for "...", the line feed and the terminating zero.
    static constexpr std::size_t kEnding = 5;

    char text_[kCapacity];
    std::size_t length_ = 0;
    bool cut_ = false;
    AddressNote addressNote_ = nullptr;
};

}  // namespace tolm::trace
