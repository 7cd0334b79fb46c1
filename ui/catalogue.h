// The built-in sample figures and the items of the sample list.
#pragma once

#include <array>
#include <string_view>

namespace cw {

inline constexpr int kSampleItemCount = 13;
inline constexpr int kEmptySampleItem = 4;  // the empty item: no sample loaded

struct SampleEntry {
    std::string_view name;      // identical to the text of its list item
    std::string_view sequence;  // signed terms separated by single spaces
};

// The texts of the sample list's items, in order; item 4 is empty.
extern const std::array<std::string_view, kSampleItemCount> kSampleItems;

// The twelve figures, in the order of their items (item 4 has none).
extern const std::array<SampleEntry, 12> kSampleCatalogue;

}  // namespace cw
