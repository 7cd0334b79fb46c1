/*
 * Counts, for a figure whose labels each stand exactly twice with opposite signs, how many
 * positions have their partner at each distance ahead, and lists the positions by that distance.
 * Each query recounts only when (CSlen, MaxLabel) differs from the pair the counts were made for.
 * The Rule 1 answers come from these counts and the Rule 2 answer from the candidate index. The
 * void forms record a skipped pass, clearing flags and copying the partner table at most once
 * until ranInFull.
 */
#include "core/analysis/quiet_passes.h"

#include <algorithm>

#include "core/analysis/candidate_index.h"
#include "core/analysis/positions.h"

namespace cw::detail {

void QuietPasses::recount(FigureState& st) {
    len_ = st.CSlen;
    maxLabel_ = st.MaxLabel;
    indexChecked_ = false;
    usable_ = false;
    const std::int32_t n = st.CSlen;
    // Outside this length usable_ stays false, so rule1Empty and the counting rule1 answer false.
    if (n < 2 || n > kMaxTerms) return;
    std::fill_n(partnerAhead_.begin(), n, 0);
    // LabelPos: -1 unseen, the position once seen, -2 seen twice.
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t t = st.Terms[static_cast<std::size_t>(p)];
        const std::int32_t label = t < 0 ? -t : t;
        if (label <= 0 || label >= kLabelSlots) return;
        st.LabelPos[static_cast<std::size_t>(label)] = -1;
    }
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t t = st.Terms[static_cast<std::size_t>(p)];
        auto& seen = st.LabelPos[static_cast<std::size_t>(t < 0 ? -t : t)];
        if (seen == -2) return;
        if (seen == -1) {
            seen = static_cast<std::int16_t>(p);
            continue;
        }
        // A later sighting must negate the first; a third sighting or a same-signed pair leaves
        // the counts unusable.
        if (!partners(st.Terms[static_cast<std::size_t>(seen)], t)) return;
        const std::int32_t d = p - seen;
        // The earlier position's partner stands d ahead and the later one's n - d ahead round the
        // sequence; with n = 6 and a pair at 0 and 1, distances 1 and 5 are counted.
        ++partnerAhead_[static_cast<std::size_t>(d)];
        ++partnerAhead_[static_cast<std::size_t>(n - d)];
        partner_[static_cast<std::size_t>(p)] = seen;
        partner_[static_cast<std::size_t>(seen)] = static_cast<std::int16_t>(p);
        seen = -2;
    }
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t t = st.Terms[static_cast<std::size_t>(p)];
        if (st.LabelPos[static_cast<std::size_t>(t < 0 ? -t : t)] != -2) return;
    }
    // The positions by the distance to their partner ahead, in order.
    aheadStart_[0] = 0;
    // Prefix sums, so distance d's positions fill byAhead_ from aheadStart_[d] up to aheadStart_[d
    // + 1], each run rising since p rises below.
    for (std::int32_t d = 0; d < n; ++d)
        aheadStart_[static_cast<std::size_t>(d) + 1] = aheadStart_[static_cast<std::size_t>(d)] + partnerAhead_[static_cast<std::size_t>(d)];
    std::array<std::int32_t, kTermSlots> next{};
    std::copy_n(aheadStart_.begin(), n, next.begin());
    for (std::int32_t p = 0; p < n; ++p) {
        std::int32_t d = partner_[static_cast<std::size_t>(p)] - p;
        if (d < 0) d += n;
        byAhead_[static_cast<std::size_t>(next[static_cast<std::size_t>(d)]++)] = static_cast<std::int16_t>(p);
    }
    usable_ = true;
}

bool QuietPasses::rule1(FigureState& st, bool) {
    if (st.CSlen != len_ || st.MaxLabel != maxLabel_) recount(st);
    const std::int32_t d = st.incr, n = st.CSlen;
    if (!usable_ || d <= 1 || d >= n) return false;
    st.Rule = 1;
    clearPassFlags(st);
    // Nothing is locked until a Move 3 is made, and only a Move 3 changes
    // the terms; Move3FromRule1 then finds the one partner of the term at
    // I + 1 where the table says.
    for (std::int32_t k = aheadStart_[static_cast<std::size_t>(d)]; k < aheadStart_[static_cast<std::size_t>(d) + 1]; ++k) {
        const std::int32_t i = byAhead_[static_cast<std::size_t>(k)];
        st.I = i;
        if (n < d + 3) continue;
        if (!sameSignAt(st, i, i + 1) && !sameSignAt(st, i + d - 1, i + d)) continue;
        const std::int32_t last = i + n - 1;
        std::int32_t offset = partner_[static_cast<std::size_t>(wrap(i + 1, n))] - i;
        if (offset < 0) offset += n;
        // The partner of the term at I + 1 lies within incr, so no Move 3 is tried and only J is
        // left at I + n - 1.
        if (offset <= d) {
            st.J = last;
            continue;
        }
        const std::int32_t maxLabel = st.MaxLabel;
        // With twiceEach the search stops at the first partner it passes.
        move3FromRule1From(st, i + offset, true);
        if (st.MaxLabel != maxLabel) {
            // The terms changed: the rest as the plain pass does.
            rule1From(st, i + 1);
            return true;
        }
    }
    st.I = st.LastIdx + 1;
    return true;
}

bool QuietPasses::rule1Empty(FigureState& st) {
    if (st.CSlen != len_ || st.MaxLabel != maxLabel_) recount(st);
    return usable_ && st.incr > 1 && st.incr < st.CSlen && partnerAhead_[static_cast<std::size_t>(st.incr)] == 0;
}

bool QuietPasses::rule2Empty(FigureState& st) {
    if (st.CSlen != len_ || st.MaxLabel != maxLabel_) recount(st);
    if (st.incr <= 1 || st.CSlen < 2 * st.incr + 4) return false;
    // A true result is kept until the next recount; a false one is checked again on each call.
    if (!indexChecked_) indexChecked_ = indexHolds(st);
    return indexChecked_ && st.IndexCount[static_cast<std::size_t>(st.incr)] == 0;
}

void QuietPasses::settle(FigureState& st) {
    if (settled_) return;
    clearPassFlags(st);
    settled_ = true;
}

void QuietPasses::rule1(FigureState& st) {
    st.Rule = 1;
    settle(st);
    st.I = st.LastIdx + 1;
}

void QuietPasses::rule2(FigureState& st) {
    st.Rule = 2;
    settle(st);
    if (!copied_) {
        // Done once per run of skipped passes, since copied_ is reset only by ranInFull.
        std::copy_n(st.IndexPartner.begin(), st.CSlen, st.PartnerPos.begin());
        copied_ = true;
    }
    untestedPass(st);
}

}  // namespace cw::detail
