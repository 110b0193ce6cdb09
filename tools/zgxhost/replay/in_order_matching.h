#pragma once
// Pairs the items of two lists that stand for each other, keeping both orders: as many pairs
// as can be made, so that one item more or less on either side leaves the rest paired.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace tolm::zgxhost {

// For each of the `got` items, the index of the `wanted` item it stands for, or none.
// `same(w, g)` tells whether wanted item w and got item g may stand for each other.
template <typename Same>
std::vector<std::optional<std::size_t>> MatchInOrder(std::size_t wanted, std::size_t got, Same same) {
    std::vector<std::optional<std::size_t>> match(got);
    std::size_t front = 0;
    while (front < wanted && front < got && same(front, front)) {
        match[front] = front;
        ++front;
    }
    std::size_t back = 0;
    while (front + back < wanted && front + back < got && same(wanted - 1 - back, got - 1 - back)) {
        match[got - 1 - back] = wanted - 1 - back;
        ++back;
    }
    const std::size_t rows = wanted - front - back;
    const std::size_t columns = got - front - back;
    // What is left between the common ends is short for any module that differs in a few
    // allocations; a table over a long one would cost more than it tells, so that is paired
    // greedily in order.
    constexpr std::size_t kLargestTable = std::size_t{1} << 22;
    if (rows == 0 || columns == 0) return match;
    if (rows > kLargestTable / columns) {
        for (std::size_t w = front, g = front; w < front + rows && g < front + columns; ++g) {
            for (std::size_t next = w; next < front + rows; ++next) {
                if (!same(next, g)) continue;
                match[g] = next;
                w = next + 1;
                break;
            }
        }
        return match;
    }
    // The longest common order of the middle: longest[r][c] pairs wanted[r..] with got[c..].
    std::vector<std::size_t> longest((rows + 1) * (columns + 1), 0);
    auto at = [&](std::size_t r, std::size_t c) -> std::size_t& { return longest[r * (columns + 1) + c]; };
    for (std::size_t r = rows; r-- > 0;) {
        for (std::size_t c = columns; c-- > 0;) {
            at(r, c) = same(front + r, front + c) ? at(r + 1, c + 1) + 1 : std::max(at(r + 1, c), at(r, c + 1));
        }
    }
    for (std::size_t r = 0, c = 0; r < rows && c < columns;) {
        if (same(front + r, front + c) && at(r, c) == at(r + 1, c + 1) + 1) {
            match[front + c] = front + r;
            ++r;
            ++c;
        } else if (at(r + 1, c) >= at(r, c + 1)) {
            ++r;
        } else {
            ++c;
        }
    }
    return match;
}

}  // namespace tolm::zgxhost
