#include "trace/page_buffer.h"

#include <algorithm>

#include "platform/recording_io.h"

namespace tolm::trace {

bool PageBuffer::Grow(std::size_t needed) {
    std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 1 << 16);
    while (capacity < needed) capacity *= 2;
    auto* data = static_cast<std::uint8_t*>(platform::MapPages(capacity));
    if (data == nullptr) return false;
    if (size_ != 0) std::memcpy(data, data_, size_);
    if (data_ != nullptr) platform::UnmapPages(data_, capacity_);
    data_ = data;
    capacity_ = capacity;
    return true;
}

}  // namespace tolm::trace
