// Move 3: relabelling a triangle of three crossings.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/analysis/analysis.h"
#include "core/analysis/candidate_index.h"
#include "core/analysis/positions.h"
#include "core/analysis/quiet_passes.h"

namespace cw {

using detail::isLocked;
using detail::partners;
using detail::sameSignAt;
using detail::term;
using detail::termAt;

namespace {

// Fresh labels stay well inside 32 bits; a figure that would pass this
// ceiling is treated like one that reached the attempt limit.
constexpr std::int32_t kLabelCeiling = std::numeric_limits<std::int32_t>::max() / 2;

void swapSlots(FigureState& st, int a, int b) {
    st.MovePos[7] = st.MovePos[static_cast<std::size_t>(a)];
    st.MovePos[8] = st.MovePos[static_cast<std::size_t>(b)];
    st.MovePos[static_cast<std::size_t>(a)] = st.MovePos[8];
    st.MovePos[static_cast<std::size_t>(b)] = st.MovePos[7];
}

std::int32_t at(const FigureState& st, int s) { return termAt(st, st.MovePos[static_cast<std::size_t>(s)]); }
std::int32_t& ref(FigureState& st, int s) { return term(st, st.MovePos[static_cast<std::size_t>(s)]); }
bool sameSignSlots(const FigureState& st, int a, int b) {
    return sameSignAt(st, st.MovePos[static_cast<std::size_t>(a)], st.MovePos[static_cast<std::size_t>(b)]);
}

// The first K in [lo, last] at which the term at K or at K + 1 is locked,
// or last + 1. The flags are read in blocks without a branch on each, as
// locks are few.
std::int32_t firstLocked(const FigureState& st, std::int32_t lo, std::int32_t last) {
    const std::int32_t n = st.CSlen;
    // The positions lo .. last + 1, as offsets t from lo; the first lock at
    // offset t stops K at lo + t - 1 (as its K + 1), or at lo when t is 0.
    const std::int32_t count = last - lo + 2;
    std::int32_t t = 0;
    std::int32_t q = detail::wrap(lo, n);
    constexpr std::int32_t kBlock = 16;
    while (t < count) {
        const std::int32_t run = std::min(count - t, n - q);  // up to the end of the array
        const std::int32_t* flags = st.Locked.data() + q;
        std::int32_t u = 0;
        for (; u + kBlock <= run; u += kBlock) {
            int any = 0;
            for (std::int32_t v = 0; v < kBlock; ++v) any |= flags[u + v] == 1;
            if (any) break;
        }
        for (; u < run; ++u) {
            if (flags[u] == 1) {
                const std::int32_t at = t + u;
                return at == 0 ? lo : lo + at - 1;
            }
        }
        t += run;
        q = 0;
    }
    return last + 1;
}

// Scans K over one range. Returns true when the search must end: a locked
// term was met or the third pair was found and the move handed on. K is
// left where the scan stopped (hi + 1 when it ran through).
//
// The pair at K, K + 1 must hold the partners of the terms at I + 1 and
// JNext, in either order. Each label stands twice, so when the partner
// table names them (checked by their terms) only one K round the sequence
// can hold them; what is left to find is the first lock before it.
bool scanRange(FigureState& st, std::int32_t lo, std::int32_t hi) {
    const std::int32_t n = st.CSlen;
    // Products and sums in 64 bits: fresh labels can pass the range in
    // which a 32-bit product is exact.
    const std::int64_t b = termAt(st, st.I + 1);
    const std::int64_t c = termAt(st, st.JNext);
    const std::int64_t product = b * c;
    const std::int64_t sum = -(b + c);
    if (lo > hi) {
        st.K = lo;
        return false;
    }
    const std::int32_t pb = st.PartnerPos[detail::slot(st, st.I + 1)];
    const std::int32_t pc = st.PartnerPos[detail::slot(st, st.JNext)];
    const bool named = static_cast<std::uint32_t>(pb) < static_cast<std::uint32_t>(n) &&
                       static_cast<std::uint32_t>(pc) < static_cast<std::uint32_t>(n) &&
                       st.Terms[static_cast<std::size_t>(pb)] == -b && st.Terms[static_cast<std::size_t>(pc)] == -c;
    if (named) {
        // The pair's first position, if the two stand side by side.
        std::int32_t first = -1;
        if ((pb + 1 == n ? 0 : pb + 1) == pc) first = pb;
        else if ((pc + 1 == n ? 0 : pc + 1) == pb) first = pc;
        std::int32_t found = hi + 1;
        if (first >= 0) {
            std::int32_t ahead = first - detail::wrap(lo, n);
            if (ahead < 0) ahead += n;
            if (ahead <= hi - lo) found = lo + ahead;
        }
        const std::int32_t locked = firstLocked(st, lo, std::min(found, hi));
        if (locked <= std::min(found, hi)) {
            st.K = locked;
            return true;
        }
        if (found <= hi) {
            const std::int32_t p = detail::wrap(found, n);
            st.K = found;
            st.MovePos[5] = p;
            st.MovePos[6] = p + 1 == n ? 0 : p + 1;
            st.ThirdFound = ThirdPair::Yes;
            ApplyMove3(st);
            return true;
        }
        st.K = hi + 1;
        return false;
    }
    // p and p1 follow K and K + 1 round the sequence.
    std::int32_t p = detail::wrap(lo, n);
    std::int32_t p1 = p + 1 == n ? 0 : p + 1;
    for (std::int32_t k = lo; k <= hi; ++k) {
        if (st.Locked[static_cast<std::size_t>(p)] == 1 || st.Locked[static_cast<std::size_t>(p1)] == 1) {
            st.K = k;
            return true;
        }
        const std::int64_t x = st.Terms[static_cast<std::size_t>(p)];
        const std::int64_t y = st.Terms[static_cast<std::size_t>(p1)];
        if (x * y == product && x + y == sum) {
            st.K = k;
            st.MovePos[5] = p;
            st.MovePos[6] = p1;
            st.ThirdFound = ThirdPair::Yes;
            ApplyMove3(st);
            return true;
        }
        p = p1;
        p1 = p1 + 1 == n ? 0 : p1 + 1;
    }
    st.K = hi + 1;
    return false;
}

}  // namespace

void Move3FromRule1(FigureState& st) {
    const std::int32_t i = st.I;
    const std::int32_t d = st.incr;
    if (st.CSlen < d + 3) return;
    if (isLocked(st, i) || isLocked(st, i + 1) || isLocked(st, i + d - 1) || isLocked(st, i + d)) return;
    if (!sameSignAt(st, i, i + 1) && !sameSignAt(st, i + d - 1, i + d)) return;
    detail::move3FromRule1From(st, i + d + 1, false);
}

namespace detail {

void move3FromRule1From(FigureState& st, std::int32_t from, bool twiceEach) {
    const std::int32_t i = st.I;
    const std::int32_t d = st.incr;
    const std::int32_t n = st.CSlen;
    const std::int32_t last = i + n - 1;
    // J runs from `from` to last, with p its position in the sequence;
    // b is the term at i + 1, read again after each applied move.
    std::int32_t b = termAt(st, i + 1);
    std::int32_t p = detail::wrap(from, n);
    for (std::int32_t j = from; j <= last; ++j, p = p + 1 == n ? 0 : p + 1) {
        if (!partners(st.Terms[static_cast<std::size_t>(p)], b)) continue;
        st.J = j;
        if (isLocked(st, j)) return;
        std::int32_t beside = 0;
        if (partners(termAt(st, j - 1), termAt(st, i + d - 1)) && j - 1 >= i + d + 1)
            beside = j - 1;
        else if (partners(termAt(st, j + 1), termAt(st, i + d - 1)) && j + 1 <= last)
            beside = j + 1;
        else if (twiceEach)
            break;  // the one partner of b is passed, and b stays
        else
            continue;
        if (isLocked(st, beside)) return;
        st.MovePos[1] = i;
        st.MovePos[2] = i + 1;
        st.MovePos[3] = i + d - 1;
        st.MovePos[4] = i + d;
        st.MovePos[5] = j;
        st.MovePos[6] = beside;
        ApplyMove3(st);
        b = termAt(st, i + 1);
    }
    st.J = last;  // the last value examined
}

}  // namespace detail

void FindThirdPair(FigureState& st) {
    if (st.incr == 1) {
        for (int s = 1; s <= 4; ++s) {
            const std::size_t p = detail::slot(st, st.MovePos[static_cast<std::size_t>(s)]);
            st.Doomed[p] = 1;
            st.Locked[p] = 1;
        }
        return;
    }
    if (st.ThirdFound == ThirdPair::Yes) return;
    if (st.Range1Lo != kEmptyRange && scanRange(st, st.Range1Lo, st.Range1Hi)) return;
    if (st.Range2Lo == kEmptyRange || st.ThirdFound == ThirdPair::Yes) return;
    scanRange(st, st.Range2Lo, st.Range2Hi);
}

void ApplyMove3(FigureState& st) {
    if (st.Move3Attempts >= st.Move3Limit || st.MaxLabel > kLabelCeiling) {
        st.LimitReached = 1;
        return;
    }
    ++st.Move3Attempts;

    RecordHistory(st);
    if (st.RepeatSeen == 1) return;

    // The two same-sign pairs into slots (1, 2) and (3, 4), the mixed pair last.
    if (sameSignSlots(st, 1, 2)) {
        if (!sameSignSlots(st, 3, 4)) {
            swapSlots(st, 3, 5);
            swapSlots(st, 4, 6);
        }
    } else {
        swapSlots(st, 1, 5);
        swapSlots(st, 2, 6);
    }

    // The label shared by the two same-sign pairs into slots 1 and 4.
    if (partners(at(st, 1), at(st, 4))) {
    } else if (partners(at(st, 1), at(st, 3))) {
        swapSlots(st, 3, 4);
    } else if (partners(at(st, 2), at(st, 4))) {
        swapSlots(st, 1, 2);
    } else {
        swapSlots(st, 1, 2);
        swapSlots(st, 3, 4);
    }

    // Slot 5 the partner of slot 2, so slot 6 holds the partner of slot 3.
    if (!partners(at(st, 5), at(st, 2))) swapSlots(st, 5, 6);

    std::int32_t moved[6];
    for (int s = 1; s <= 6; ++s)
        moved[s - 1] = static_cast<std::int32_t>(detail::slot(st, st.MovePos[static_cast<std::size_t>(s)]));
    const bool indexed = detail::forgetMoved(st, moved);

    // Fresh labels for a and b; c keeps its number.
    const std::int32_t a = at(st, 1) > 0 ? st.MaxLabel + 1 : -(st.MaxLabel + 1);
    const std::int32_t b = at(st, 2) > 0 ? st.MaxLabel + 2 : -(st.MaxLabel + 2);
    ref(st, 1) = a;
    ref(st, 2) = b;
    ref(st, 4) = -a;
    ref(st, 5) = -b;
    st.MaxLabel += 2;

    // Within each pair the two terms change places.
    for (int s = 1; s <= 5; s += 2) std::swap(ref(st, s), ref(st, s + 1));

    for (int s = 1; s <= 6; ++s) detail::locked(st, st.MovePos[static_cast<std::size_t>(s)]) = 1;
    st.Side = SearchSide::No;

    // The three labels keep both their terms among the six positions, so
    // the partner table changes only there.
    for (int s = 1; s <= 6; ++s)
        for (int r = 1; r <= 6; ++r)
            if (partners(at(st, s), at(st, r)))
                st.PartnerPos[detail::slot(st, st.MovePos[static_cast<std::size_t>(s)])] =
                    static_cast<std::int32_t>(detail::slot(st, st.MovePos[static_cast<std::size_t>(r)]));
    if (indexed) detail::countMoved(st, moved);
}

void RecordHistory(FigureState& st) {
    st.HistLen = kHistRows;
    std::int32_t next = st.HistPos + 1;
    if (next >= st.HistLen) next %= st.HistLen;
    st.HistPos = next;
    auto& row = st.Hist[static_cast<std::size_t>(st.HistPos)];
    row = {st.CSlen, st.Rule, st.incr, st.I, st.J};
    // The ring's other rows, in any order: only whether one matches counts.
    for (int k = 0; k < st.HistLen; ++k) {
        if (k != st.HistPos && st.Hist[static_cast<std::size_t>(k)] == row) st.RepeatSeen = 1;
    }
}

}  // namespace cw
