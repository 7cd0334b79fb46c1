// Position helpers shared by the analysis passes. A position may run past
// the end of the sequence; it is reduced modulo CSlen only where it indexes
// an array. Every position reduced here is zero or positive.
#pragma once

#include <cstdint>

#include "tests/unit/reference/figure_state.h"

namespace cw::reference::detail {

inline std::size_t slot(const FigureState& st, std::int32_t x) {
    return static_cast<std::size_t>(x % st.CSlen);
}

inline std::int32_t& term(FigureState& st, std::int32_t x) { return st.Terms[slot(st, x)]; }
inline std::int32_t termAt(const FigureState& st, std::int32_t x) { return st.Terms[slot(st, x)]; }
inline std::int32_t& locked(FigureState& st, std::int32_t x) { return st.Locked[slot(st, x)]; }
inline bool isLocked(const FigureState& st, std::int32_t x) { return st.Locked[slot(st, x)] == 1; }

// Partners: the two terms of one label (sum 0). Same sign: product positive.
inline bool partners(std::int32_t a, std::int32_t b) {
    return static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b) == 0;
}
inline bool sameSign(std::int32_t a, std::int32_t b) {
    return static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b) > 0;
}
inline bool sameSignAt(const FigureState& st, std::int32_t x, std::int32_t y) {
    return sameSign(termAt(st, x), termAt(st, y));
}

// Clears the pass flags over positions 0 to LastIdx.
inline void clearPassFlags(FigureState& st) {
    for (std::int32_t p = 0; p <= st.LastIdx; ++p) {
        st.Locked[static_cast<std::size_t>(p)] = 0;
        st.Doomed[static_cast<std::size_t>(p)] = 0;
    }
}

}  // namespace cw::reference::detail
