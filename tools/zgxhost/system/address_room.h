#pragma once
// Address space kept free for a block to come. In a 32-bit process the module's vertex block of
// a large mesh (1.8 GB for 50 million triangles) needs one free range of that size, which the
// host's own large lists, made first, must not split.
#include <cstddef>

namespace tolm::zgxhost {

class AddressRoom {
public:
    AddressRoom() = default;
    // Reserves the range, without memory behind it; keeps nothing when no such range is free.
    explicit AddressRoom(std::size_t bytes);
    ~AddressRoom() { Release(); }
    AddressRoom(AddressRoom&& other) noexcept : start_(other.start_), bytes_(other.bytes_) { other.start_ = nullptr; }
    AddressRoom& operator=(AddressRoom&& other) noexcept {
        if (this != &other) {
            Release();
            start_ = other.start_;
            bytes_ = other.bytes_;
            other.start_ = nullptr;
        }
        return *this;
    }

    // Frees the range for the allocation that it was kept for.
    void Release();

private:
    void* start_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace tolm::zgxhost
