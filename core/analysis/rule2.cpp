// Rule 2 search and its two candidate tests.
#include "core/analysis/analysis.h"
#include "core/analysis/positions.h"
#include "core/window_model.h"

namespace cw {

using detail::isLocked;
using detail::partners;
using detail::sameSignAt;
using detail::termAt;

namespace {

// Looks for the partner of the term at I with J running from lo to hi;
// leaves J at the last value examined.
bool findPartner(FigureState& st, std::int32_t lo, std::int32_t hi) {
    const std::int32_t t = termAt(st, st.I);
    for (st.J = lo; st.J <= hi; ++st.J)
        if (partners(termAt(st, st.J), t)) return true;
    st.J = hi;
    return false;
}

void setRange(std::int32_t& lo, std::int32_t& hi, std::int32_t from, std::int32_t to) {
    lo = from;
    hi = to;
    if (hi < lo) lo = kEmptyRange;
}

}  // namespace

void Rule2Search(FigureState& st, WindowModel& win) {
    st.Rule = 2;
    win.setText(Control::Label8, "");
    if (st.incr == 1 && st.CSlen < 4) return;
    if (st.incr > 1 && st.CSlen < 2 * st.incr + 4) return;
    detail::clearPassFlags(st);

    const std::int32_t n = st.CSlen;
    const std::int32_t d = st.incr;
    for (st.I = 0; st.I <= st.LastIdx; ++st.I) {
        const std::int32_t i = st.I;
        if (!sameSignAt(st, i, i + d) || isLocked(st, i)) continue;
        st.Side = "no";
        st.ThirdFound = "no";

        int window = 0;
        if (findPartner(st, i + d + 1, i + 2 * d))
            window = 1;
        else if (findPartner(st, i + 2 * d + 1, i + n - d - 1))
            window = 2;
        else if (findPartner(st, i + n - d, i + n - 1))
            window = 3;
        if (window == 0 || isLocked(st, st.J)) continue;

        if (window == 1) {
            Move3Right(st);
        } else if (window == 2) {
            Move3Right(st);
            if (st.Side == "no") Move3Left(st);
        } else {
            Move3Left(st);
        }
    }

    if (st.incr == 1) EliminateTerms(st);
}

void Move3Right(FigureState& st) {
    const std::int32_t i = st.I;
    const std::int32_t j = st.J;
    const std::int32_t d = st.incr;
    if (isLocked(st, j + d) || isLocked(st, i + d) || isLocked(st, i + 1) || isLocked(st, j + 1)) return;
    if (!partners(termAt(st, j + d), termAt(st, i + d))) return;
    if (!sameSignAt(st, i, i + 1) && !sameSignAt(st, j, j + 1)) return;

    st.MovePos[1] = i;
    st.MovePos[2] = i + 1;
    st.MovePos[3] = j;
    st.MovePos[4] = j + 1;
    st.Side = "right";
    st.JNext = (j + 1) % st.CSlen;
    setRange(st.Range1Lo, st.Range1Hi, i + d + 1, j - 2);
    setRange(st.Range2Lo, st.Range2Hi, j + d + 1, i + st.CSlen - 2);
    FindThirdPair(st);
}

void Move3Left(FigureState& st) {
    const std::int32_t i = st.I;
    const std::int32_t j = st.J;
    const std::int32_t d = st.incr;
    if (isLocked(st, j - d) || isLocked(st, i + d) || isLocked(st, i + 1) || isLocked(st, j - 1)) return;
    if (!partners(termAt(st, j - d), termAt(st, i + d))) return;
    if (!sameSignAt(st, i, i + 1) && !sameSignAt(st, j - 1, j)) return;

    st.MovePos[1] = i;
    st.MovePos[2] = i + 1;
    st.MovePos[3] = j - 1;
    st.MovePos[4] = j;
    st.Side = "left";
    st.JNext = (j - 1) % st.CSlen;
    setRange(st.Range1Lo, st.Range1Hi, i + d + 1, j - d - 2);
    setRange(st.Range2Lo, st.Range2Hi, j + 1, i + st.CSlen - 2);
    FindThirdPair(st);
}

}  // namespace cw
