// The stored sequence of a figure state, as a vector: what the window's
// verdict line, Figure window and Suggest compare and send on.
#pragma once

#include <algorithm>
#include <vector>

#include "core/figure_state.h"

namespace cw {

// The first CSlen terms (CSlen clamped to 0..kMaxTerms).
inline std::vector<int> storedTerms(const FigureState& st) {
    return {st.Terms.begin(), st.Terms.begin() + std::clamp(static_cast<int>(st.CSlen), 0, kMaxTerms)};
}

// The crossings reversed since the last Check Input, in order.
inline std::vector<int> reversedCrossings(const FigureState& st) {
    const int count = std::clamp(static_cast<int>(st.WeaveDoneCount), 0, static_cast<int>(st.WeaveDone.size()));
    return {st.WeaveDone.begin(), st.WeaveDone.begin() + count};
}

}  // namespace cw
