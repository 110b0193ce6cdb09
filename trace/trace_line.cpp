/*
 * Builds one line of text in a fixed buffer and hands it to the debugger output. Number, Count and
 * Address turn a value into characters on the stack and pass them to Text, which cuts whatever no
 * longer fits. Write comes last on a line, because its ending uses up the bytes that Text keeps
 * free.
 */
#include "trace/trace_line.h"

#include <charconv>
#include <cstring>

#include "platform/platform.h"

namespace tolm::trace {
namespace {

constexpr std::string_view kPrefix = "Tolm.dll: ";
constexpr std::uint32_t kFirstHexadecimal = 0x10000;

}  // namespace

TraceLine::TraceLine() { Text(kPrefix); }

void TraceLine::Text(std::string_view text) {
    // length_ is at most 315 here (320 less the 5 kept free), so the subtraction cannot wrap. With
    // 310 used, a text of eight characters keeps its first five, and later ones add nothing.
    const std::size_t room = kCapacity - kEnding - length_;
    if (text.size() > room) {
        text = text.substr(0, room);
        cut_ = true;
    }
    std::memcpy(text_ + length_, text.data(), text.size());
    length_ += text.size();
}

void TraceLine::Number(std::uint32_t value) {
    if (value < kFirstHexadecimal) {
        Count(value);
        return;
    }
    char digits[2 + 8];
    digits[0] = '0';
    digits[1] = 'x';
    const std::to_chars_result end = std::to_chars(digits + 2, digits + sizeof digits, value, 16);
    Text({digits, static_cast<std::size_t>(end.ptr - digits)});
}

void TraceLine::Count(std::uint32_t value) {
    char digits[10];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    Text({digits, static_cast<std::size_t>(end.ptr - digits)});
}

void TraceLine::Address(const void* pointer) {
    if (pointer == nullptr) {
        Text("null");
        return;
    }
    static constexpr char kHexDigits[] = "0123456789abcdef";
    const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
    char digits[2 + 8] = {'0', 'x'};
    // The shift runs from 28 down to 0, top digit first, so leading zeros stay: 0x1234 comes out
    // as 0x00001234.
    for (int i = 0; i < 8; ++i) digits[2 + i] = kHexDigits[(value >> (28 - 4 * i)) & 0xF];
    Text({digits, sizeof digits});
    if (addressNote_ != nullptr) addressNote_(*this, pointer);
}

void TraceLine::Write() {
    if (cut_) {
        std::memcpy(text_ + length_, "...", 3);
        length_ += 3;
    }
    text_[length_] = '\n';
    text_[length_ + 1] = '\0';
    // Writing to the debugger output may set the thread's last error (no debugger, no viewer
    // listening); the host must find its own value there after any call.
    const DWORD lastError = GetLastError();
    OutputDebugStringA(text_);
    SetLastError(lastError);
}

}  // namespace tolm::trace
