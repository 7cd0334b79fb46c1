// Rule 1 pass and term elimination.
#include "core/analysis/analysis.h"
#include "core/analysis/positions.h"
#include "core/analysis/quiet_passes.h"

namespace cw {

using detail::isLocked;
using detail::partners;
using detail::termAt;

namespace {

// Whether two side-by-side terms anywhere round the sequence are partners,
// read without a branch on each (at distance 1 most passes find none).
bool anySideBySide(const FigureState& st) {
    const std::int32_t last = st.LastIdx;
    bool any = false;
    for (std::int32_t p = 0; p < last; ++p)
        any |= static_cast<std::int64_t>(st.Terms[static_cast<std::size_t>(p)]) +
                   st.Terms[static_cast<std::size_t>(p) + 1] ==
               0;
    return any || partners(st.Terms[static_cast<std::size_t>(last)], st.Terms[0]);
}

}  // namespace

void Rule1Search(FigureState& st) {
    st.Rule = 1;
    detail::clearPassFlags(st);
    // With no flag set, a cancelling pass that finds no partners side by
    // side only runs I to the end.
    if (st.incr == 1 && st.LastIdx >= 0 && !anySideBySide(st)) {
        st.I = st.LastIdx + 1;
        EliminateTerms(st);
        return;
    }
    detail::rule1From(st, 0);
}

void detail::rule1From(FigureState& st, std::int32_t from) {
    for (st.I = from; st.I <= st.LastIdx; ++st.I) {
        const std::int32_t a = st.I;
        const std::int32_t b = st.I + st.incr;
        if (isLocked(st, a) || isLocked(st, b) || !partners(termAt(st, a), termAt(st, b))) continue;
        if (st.incr == 1) {
            for (std::int32_t x : {a, b}) {
                st.Doomed[detail::slot(st, x)] = 1;
                detail::locked(st, x) = 1;
            }
        } else {
            Move3FromRule1(st);
        }
    }

    if (st.incr == 1) EliminateTerms(st);
}

void EliminateTerms(FigureState& st) {
    // Up to the first doomed term nothing moves.
    std::int32_t k = 0;
    while (k <= st.LastIdx && st.Doomed[static_cast<std::size_t>(k)] != 1) ++k;
    for (std::int32_t p = k; p <= st.LastIdx; ++p) {
        const auto from = static_cast<std::size_t>(p);
        if (st.Doomed[from] == 1) continue;
        const auto to = static_cast<std::size_t>(k);
        st.Terms[to] = st.Terms[from];
        st.Locked[to] = st.Locked[from];
        st.Doomed[to] = st.Doomed[from];
        ++k;
    }
    st.CSlen = k;
    st.LastIdx = k - 1;
}

}  // namespace cw
