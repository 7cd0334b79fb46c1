// Rule 2 search and its two candidate tests.
#include <algorithm>
#include <array>

#include "core/analysis/analysis.h"
#include "core/analysis/candidate_index.h"
#include "core/analysis/positions.h"
#include "core/analysis/quiet_passes.h"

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

// Whether PartnerPos already holds the table: every term's entry names a
// position holding its negation. The analysis keeps each label exactly
// twice with opposite signs, so such a table is the only one; a Move 3
// keeps it up to date and only an elimination (or a new sequence) spoils it.
namespace {

bool partnerTableHolds(const FigureState& st) {
    const std::int32_t n = st.CSlen;
    std::int32_t differ = 0;
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t q = st.PartnerPos[static_cast<std::size_t>(p)];
        if (static_cast<std::uint32_t>(q) >= static_cast<std::uint32_t>(n)) return false;
        differ |= st.Terms[static_cast<std::size_t>(q)] + st.Terms[static_cast<std::size_t>(p)];
    }
    return differ == 0;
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

namespace {

// What the candidates after the last test of a pass at incr > 1 leave,
// looked for from the end back to `since` (the first position after the
// pass's last Move 3, which changed the terms). A candidate's term has the
// sign of the term incr ahead and is not locked. The last candidate, when
// it stands after `lastTested`, leaves the search side and the third pair
// at No; the last candidate whose partner stands beyond incr leaves J at
// that partner.
void leaveLastCandidates(FigureState& st, std::int32_t since, std::int32_t lastTested) {
    const std::int32_t d = st.incr;
    const std::int32_t n = st.CSlen;
    const auto candidate = [&](std::int32_t p) {
        const std::int32_t ahead = p + d < n ? p + d : p + d - n;
        return detail::sameSign(st.Terms[static_cast<std::size_t>(p)], st.Terms[static_cast<std::size_t>(ahead)]) &&
               st.Locked[static_cast<std::size_t>(p)] != 1;
    };
    const auto offsetAt = [&](std::int32_t p) {
        std::int32_t offset = st.PartnerPos[static_cast<std::size_t>(p)] - p;
        if (offset <= 0) offset += n;
        return offset;
    };
    std::int32_t p = st.LastIdx;
    while (p >= since && !candidate(p)) --p;
    if (p >= since && p > lastTested) {
        st.Side = SearchSide::No;
        st.ThirdFound = ThirdPair::No;
    }
    while (p >= since && !(candidate(p) && offsetAt(p) > d)) --p;
    if (p >= since) st.J = p + offsetAt(p);
}

}  // namespace

namespace detail {

// A pass at distance incr > 1 in which no position is a candidate of the
// index: no candidate test is made, so what it leaves is what the last
// candidates leave (with the pass flags cleared no position is locked).
void untestedPass(FigureState& st) {
    leaveLastCandidates(st, 0, -1);
    st.I = st.LastIdx + 1;
}

}  // namespace detail

namespace {

inline int partnerWindow(FigureState& st) {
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

}  // namespace

int FindPartnerWindow(FigureState& st) { return partnerWindow(st); }

namespace {

// The test of the candidate at I = i whose partner's partner-to-be fits
// (see below): false when it is not made (its partner lies within incr, or
// is locked).
bool candidateTest(FigureState& st, std::int32_t i) {
    const std::int32_t d = st.incr;
    const int window = partnerWindow(st);
    if (window == 0 || isLocked(st, st.J)) return false;

    // Each candidate test needs the partner of the term at I + incr at
    // incr from J on its side; where it is not there the test would
    // change nothing, so it is not made.
    const std::int32_t j = st.J;
    const auto rightFits = [&] { return partners(termAt(st, j + d), termAt(st, i + d)); };
    const auto leftFits = [&] { return partners(termAt(st, j - d), termAt(st, i + d)); };
    if (window == 1) {
        if (rightFits()) Move3Right(st);
    } else if (window == 2) {
        if (rightFits()) Move3Right(st);
        if (st.Side == SearchSide::No && leftFits()) Move3Left(st);
    } else {
        if (leftFits()) Move3Left(st);
    }
    return true;
}

// The candidates of a pass at incr > 1. A test at such a distance sets no
// lock unless it makes a Move 3 (which changes the terms), so until one
// does, every position's standing is known from the start. A candidate
// (its term has the sign of the term incr ahead, not locked) sets I,
// clears the search side and the third pair, and moves J to its partner
// when that stands beyond incr; only the candidates whose partner's
// partner-to-be fits (incr after or before their partner) are tested. So
// the tests are made in order, and the other candidates are summed up by
// the last of them: the last candidate, and the last that moved J. After a
// Move 3 the positions after it are looked at again.
//
// With the candidate index the positions to test are those that share one
// of its lists with the position incr ahead (nextSharingKey), and the last
// candidates are found from the end; without it one read of the terms and
// the partner table finds them all, without a branch on each position.
void scanCandidates(FigureState& st, const detail::ListKeys* keys) {
    const std::int32_t d = st.incr;
    const std::int32_t n = st.CSlen;
    const std::int32_t last = st.LastIdx;
    const auto offsetAt = [&](std::int32_t i) {
        std::int32_t offset = st.PartnerPos[static_cast<std::size_t>(i)] - i;
        offset += n & ((offset - 1) >> 31);  // n when offset <= 0
        return offset;
    };
    // Tests the candidate at i; true when it made a Move 3.
    std::int32_t lastTested = -1;
    const auto test = [&](std::int32_t i) {
        st.I = i;
        st.Side = SearchSide::No;
        st.ThirdFound = ThirdPair::No;
        const std::int32_t maxLabel = st.MaxLabel;
        candidateTest(st, i);
        lastTested = i;
        return st.MaxLabel != maxLabel;
    };

    std::int32_t from = 0;
    std::int32_t since = 0;  // the first position after the last Move 3
    while (keys != nullptr) {
        const std::int32_t i = detail::nextSharingKey(keys->offset, keys->sum, n, from, last, d);
        if (i > last) {
            leaveLastCandidates(st, since, lastTested);
            return;
        }
        from = i + 1;
        // Its sign and its partner's partner-to-be are known from the list.
        if (st.Locked[static_cast<std::size_t>(i)] == 1 || offsetAt(i) <= d) continue;
        if (test(i)) {
            since = i + 1;
            lastTested = -1;
            // The index's keys follow a Move 3; others do not.
            if (keys->offset != st.IndexOffsetKey.data() || !detail::indexHolds(st)) keys = nullptr;
        }
    }
    // Without the index, from `from` on.
    std::array<std::int16_t, kTermSlots> tested;
    for (;;) {
        int count = 0;
        std::int32_t lastAny = -1;     // the last candidate
        std::int32_t lastBeyond = -1;  // the last whose partner stands beyond incr
        for (std::int32_t i = from; i <= last; ++i) {
            const std::int32_t ahead = i + d < n ? i + d : i + d - n;
            const std::int64_t a = st.Terms[static_cast<std::size_t>(i)];
            const std::int64_t b = st.Terms[static_cast<std::size_t>(ahead)];
            const bool candidate = (a * b > 0) & (st.Locked[static_cast<std::size_t>(i)] != 1);
            const std::int32_t q = st.PartnerPos[static_cast<std::size_t>(i)];
            std::int32_t offset = q - i;
            offset += n & ((offset - 1) >> 31);  // n when offset <= 0
            std::int32_t apart = st.PartnerPos[static_cast<std::size_t>(ahead)] - q;
            apart += n & (apart >> 31);  // n when apart < 0
            const bool beyond = candidate & (offset > d);
            // Kept by masks: candidates come in no order a predictor learns.
            lastAny += (i - lastAny) & -static_cast<std::int32_t>(candidate);
            lastBeyond += (i - lastBeyond) & -static_cast<std::int32_t>(beyond);
            tested[static_cast<std::size_t>(count)] = static_cast<std::int16_t>(i);
            count += beyond & ((apart == d) | (apart == n - d));
        }
        lastTested = -1;
        bool moved = false;
        for (int c = 0; c < count && !moved; ++c) {
            const std::int32_t i = tested[static_cast<std::size_t>(c)];
            moved = test(i);
            if (moved) from = i + 1;
        }
        if (moved) continue;
        if (lastBeyond >= 0) st.J = lastBeyond + offsetAt(lastBeyond);
        if (lastAny > lastTested) {
            st.Side = SearchSide::No;
            st.ThirdFound = ThirdPair::No;
        }
        return;
    }
}

}  // namespace

void Rule2Search(FigureState& st) { detail::rule2Pass(st, nullptr); }

void detail::rule2Pass(FigureState& st, const ListKeys* given) {
    const bool tableHolds = given != nullptr;
    st.Rule = 2;
    if (st.incr == 1 && st.CSlen < 4) return;
    if (st.incr > 1 && st.CSlen < 2 * st.incr + 4) return;
    detail::clearPassFlags(st);
    const std::int32_t d = st.incr;
    const std::int32_t n = st.CSlen;
    const std::int32_t last = st.LastIdx;

    // The candidate index is kept from the first pass that scans for a
    // Move 3 on a figure until its terms change other than by Move 3 (a
    // cancellation); while it holds, its partners are the table.
    bool indexed = !tableHolds && detail::indexHolds(st);
    if (indexed) {
        std::copy_n(st.IndexPartner.begin(), n, st.PartnerPos.begin());
    } else if (!tableHolds) {
        if (!partnerTableHolds(st)) BuildPartnerTable(st);
        if (d > 1) {
            detail::buildIndex(st);
            indexed = detail::indexHolds(st);
        }
    }
    if (d > 1 && indexed && st.IndexCount[static_cast<std::size_t>(d)] == 0) {
        detail::untestedPass(st);
        return;
    }

    if (d > 1) {
        const detail::ListKeys own{st.IndexOffsetKey.data(), st.IndexSumKey.data()};
        scanCandidates(st, indexed ? &own : given);
        st.I = last + 1;
        return;
    }

    // Whether I is a candidate: its term has the sign of the term incr
    // ahead and is not locked.
    const auto candidateWith = [&](std::int32_t i, std::int32_t ahead) {
        const std::int64_t a = st.Terms[static_cast<std::size_t>(i)];
        const std::int64_t b = st.Terms[static_cast<std::size_t>(ahead)];
        return static_cast<int>(a * b > 0) & static_cast<int>(st.Locked[static_cast<std::size_t>(i)] != 1);
    };
    const auto candidate = [&](std::int32_t i) { return candidateWith(i, detail::wrap(i + d, n)); };
    // The candidates from `from` on, listed without a branch on each term
    // (about half of them are candidates, in no order a predictor learns):
    // first those whose term incr ahead lies before the end, then the rest.
    std::array<std::int16_t, kTermSlots> listed;
    const auto collect = [&](std::int32_t from) {
        int count = 0;
        const std::int32_t split = std::min(last + 1, std::max(from, n - d));
        for (std::int32_t i = from; i < split; ++i) {
            listed[static_cast<std::size_t>(count)] = static_cast<std::int16_t>(i);
            count += candidateWith(i, i + d);
        }
        for (std::int32_t i = split; i <= last; ++i) {
            listed[static_cast<std::size_t>(count)] = static_cast<std::int16_t>(i);
            count += candidateWith(i, i + d - n);
        }
        return count;
    };

    // Locks set by a candidate test only remove candidates, so after one
    // each listed candidate is tested again; a Move 3 applied (MaxLabel
    // grows) changes terms, so the rest of the list is made again. The
    // partner table holds throughout: cancellations change no term and
    // Move 3 keeps the table.
    int count = collect(0);
    bool tested = false;
    for (int c = 0; c < count; ++c) {
        const std::int32_t i = listed[static_cast<std::size_t>(c)];
        if (tested && !candidate(i)) continue;
        st.I = i;
        st.Side = SearchSide::No;
        st.ThirdFound = ThirdPair::No;

        // The common case first, without a branch on the window: a candidate
        // test can change something only when the partner of the term at
        // I + incr stands incr after or before the partner of the term at I
        // (the table names the one position holding each partner). Other
        // candidates only leave J at their partner's position.
        const std::int32_t q = st.PartnerPos[static_cast<std::size_t>(i)];
        std::int32_t offset = q - i;
        offset += n & ((offset - 1) >> 31);  // n when offset <= 0
        const std::int32_t beyond = -static_cast<std::int32_t>(offset > d);  // all ones when J moves
        st.J = (st.J & ~beyond) | ((i + offset) & beyond);
        std::int32_t apart = st.PartnerPos[static_cast<std::size_t>(detail::wrap(i + d, n))] - q;
        apart += n & (apart >> 31);  // n when apart < 0
        if (apart != d && apart != n - d) continue;

        const std::int32_t maxLabel = st.MaxLabel;
        if (!candidateTest(st, i)) continue;
        tested = true;
        if (st.MaxLabel != maxLabel) {
            count = collect(i + 1);
            c = -1;
            tested = false;
        }
    }
    st.I = last + 1;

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
