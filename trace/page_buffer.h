#pragma once
// Bytes on the recorder's own pages, grown by doubling; never on the process heap that the
// host watches.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tolm::trace {

class PageBuffer {
public:
    PageBuffer() = default;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    // Room for `bytes` more at the end, or null without memory.
    std::uint8_t* Extend(std::size_t bytes) {
        if (size_ + bytes > capacity_ && !Grow(size_ + bytes)) return nullptr;
        std::uint8_t* at = data_ + size_;
        size_ += bytes;
        return at;
    }
    bool Append(const void* bytes, std::size_t count) {
        if (count == 0) return true;
        std::uint8_t* at = Extend(count);
        if (at == nullptr) return false;
        std::memcpy(at, bytes, count);
        return true;
    }
    template <typename T>
    bool Put(const T& value) {
        return Append(&value, sizeof value);
    }
    // The `index`th T of a buffer that holds only Ts.
    template <typename T>
    T Get(std::size_t index) const {
        T value;
        std::memcpy(&value, data_ + index * sizeof(T), sizeof value);
        return value;
    }
    std::uint8_t* Data() { return data_; }
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    void Truncate(std::size_t size) { size_ = size; }

private:
    bool Grow(std::size_t needed);

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace tolm::trace
