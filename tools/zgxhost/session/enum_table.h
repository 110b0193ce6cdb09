#pragma once
// Tables with one row for each value of an enumeration, looked up by the value as an index.
#include <cstddef>

namespace tolm::zgxhost {

// True when row i of `table` is the row of the enumeration's value i, for every row: `key` names
// the member that holds the row's value.
template <typename Table, typename Row, typename Enum>
constexpr bool RowsInEnumOrder(const Table& table, Enum Row::*key) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].*key != static_cast<Enum>(i)) return false;
    }
    return true;
}

}  // namespace tolm::zgxhost
