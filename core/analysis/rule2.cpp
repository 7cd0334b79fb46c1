// Rule 2 search and its two candidate tests.
#include <algorithm>

#include "core/analysis/analysis.h"
#include "core/analysis/positions.h"
#include "core/window_model.h"

namespace cw {

using detail::isLocked;
using detail::partners;
using detail::sameSignAt;
using detail::termAt;

namespace {

void setRange(std::int32_t& lo, std::int32_t& hi, std::int32_t from, std::int32_t to) {
    lo = from;
    hi = to;
    if (hi < lo) lo = kEmptyRange;
}

}  // namespace

namespace {

// The table by sorting the positions by label, for labels beyond LabelPos.
void partnersBySorting(FigureState& st) {
    const std::int32_t n = st.CSlen;
    auto& order = st.PartnerOrder;
    for (std::int32_t p = 0; p < n; ++p) order[static_cast<std::size_t>(p)] = p;
    auto label = [&st](std::int32_t p) {
        const std::int32_t t = st.Terms[static_cast<std::size_t>(p)];
        return t < 0 ? -t : t;
    };
    std::sort(order.begin(), order.begin() + n,
              [&](std::int32_t a, std::int32_t b) { return label(a) < label(b); });
    // Every label stands exactly twice, so the sorted positions pair up.
    for (std::int32_t k = 0; k + 1 < n; k += 2) {
        const std::int32_t a = order[static_cast<std::size_t>(k)];
        const std::int32_t b = order[static_cast<std::size_t>(k + 1)];
        st.PartnerPos[static_cast<std::size_t>(a)] = b;
        st.PartnerPos[static_cast<std::size_t>(b)] = a;
    }
}

}  // namespace

void BuildPartnerTable(FigureState& st) {
    // LabelPos[label] ends on the last position of each label; the first
    // position then meets a different one and pairs the two. Every label
    // stands exactly twice, so each pair is written once and nothing needs
    // clearing between searches.
    const std::int32_t n = st.CSlen;
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t t = st.Terms[static_cast<std::size_t>(p)];
        const std::int32_t label = t < 0 ? -t : t;
        if (label >= kLabelSlots) {
            partnersBySorting(st);
            return;
        }
        st.LabelPos[static_cast<std::size_t>(label)] = static_cast<std::int16_t>(p);
    }
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t t = st.Terms[static_cast<std::size_t>(p)];
        const std::int32_t q = st.LabelPos[static_cast<std::size_t>(t < 0 ? -t : t)];
        if (q == p) continue;
        st.PartnerPos[static_cast<std::size_t>(p)] = q;
        st.PartnerPos[static_cast<std::size_t>(q)] = p;
    }
}

int FindPartnerWindow(FigureState& st) {
    // The windows, in the order they are searched, cover the distances
    // incr + 1 to CSlen - 1 from I, each once; the partner stands at exactly
    // one of them.
    const std::int32_t n = st.CSlen;
    const std::int32_t d = st.incr;
    const std::int32_t i = st.I;
    const std::int32_t q = st.PartnerPos[detail::slot(st, i)];
    std::int32_t offset = q - detail::wrap(i, n);
    if (offset <= 0) offset += n;
    if (offset <= d) return 0;
    st.J = i + offset;
    if (offset <= 2 * d) return 1;
    if (offset <= n - d - 1) return 2;
    return 3;
}

void Rule2Search(FigureState& st, WindowModel& win) {
    st.Rule = 2;
    win.setText(Control::Label8, "");
    if (st.incr == 1 && st.CSlen < 4) return;
    if (st.incr > 1 && st.CSlen < 2 * st.incr + 4) return;
    detail::clearPassFlags(st);
    BuildPartnerTable(st);

    const std::int32_t d = st.incr;
    for (st.I = 0; st.I <= st.LastIdx; ++st.I) {
        const std::int32_t i = st.I;
        if (!sameSignAt(st, i, i + d) || isLocked(st, i)) continue;
        st.Side = SearchSide::No;
        st.ThirdFound = ThirdPair::No;

        const int window = FindPartnerWindow(st);
        if (window == 0 || isLocked(st, st.J)) continue;

        if (window == 1) {
            Move3Right(st);
        } else if (window == 2) {
            Move3Right(st);
            if (st.Side == SearchSide::No) Move3Left(st);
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
    st.Side = SearchSide::Right;
    st.JNext = detail::wrap(j + 1, st.CSlen);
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
    st.Side = SearchSide::Left;
    st.JNext = detail::wrap(j - 1, st.CSlen);
    setRange(st.Range1Lo, st.Range1Hi, i + d + 1, j - d - 2);
    setRange(st.Range2Lo, st.Range2Hi, j + 1, i + st.CSlen - 2);
    FindThirdPair(st);
}

}  // namespace cw
