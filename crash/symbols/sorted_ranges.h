#pragma once

// Binary search over items sorted by start address, each covering [start, start + size);
// an item of size 0 covers up to the next item.

#include <algorithm>
#include <cstdint>
#include <vector>

template <typename Item, typename Start, typename Size>
const Item* FindContaining(const std::vector<Item>& items, std::uintptr_t address, Start startOf,
                           Size sizeOf) {
    auto after =
        std::upper_bound(items.begin(), items.end(), address,
                         [&](std::uintptr_t value, const Item& item) { return value < startOf(item); });
    if (after == items.begin()) return nullptr;
    const Item& item = *(after - 1);
    const std::uintptr_t size = sizeOf(item);
    if (size != 0 && address - startOf(item) >= size) return nullptr;
    return &item;
}
