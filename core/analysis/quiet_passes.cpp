#include "core/analysis/quiet_passes.h"

#include <algorithm>

#include "core/analysis/candidate_index.h"
#include "core/analysis/positions.h"
#include "core/window_model.h"

namespace cw::detail {

void QuietPasses::recount(FigureState& st) {
    len_ = st.CSlen;
    maxLabel_ = st.MaxLabel;
    indexChecked_ = false;
    usable_ = false;
    const std::int32_t n = st.CSlen;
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
        if (!partners(st.Terms[static_cast<std::size_t>(seen)], t)) return;
        const std::int32_t d = p - seen;
        ++partnerAhead_[static_cast<std::size_t>(d)];
        ++partnerAhead_[static_cast<std::size_t>(n - d)];
        seen = -2;
    }
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t t = st.Terms[static_cast<std::size_t>(p)];
        if (st.LabelPos[static_cast<std::size_t>(t < 0 ? -t : t)] != -2) return;
    }
    usable_ = true;
}

bool QuietPasses::rule1Empty(FigureState& st) {
    if (st.CSlen != len_ || st.MaxLabel != maxLabel_) recount(st);
    return usable_ && st.incr > 1 && st.incr < st.CSlen && partnerAhead_[static_cast<std::size_t>(st.incr)] == 0;
}

bool QuietPasses::rule2Empty(FigureState& st) {
    if (st.CSlen != len_ || st.MaxLabel != maxLabel_) recount(st);
    if (st.incr <= 1 || st.CSlen < 2 * st.incr + 4) return false;
    if (!indexChecked_) indexChecked_ = indexHolds(st);
    return indexChecked_ && st.IndexCount[static_cast<std::size_t>(st.incr)] == 0;
}

void QuietPasses::settle(FigureState& st) {
    if (settled_) return;
    clearPassFlags(st);
    settled_ = true;
}

void QuietPasses::rule1(FigureState& st, WindowModel& win) {
    st.Rule = 1;
    win.setText(Control::Label8, "");
    settle(st);
    st.I = st.LastIdx + 1;
}

void QuietPasses::rule2(FigureState& st, WindowModel& win) {
    st.Rule = 2;
    win.setText(Control::Label8, "");
    settle(st);
    if (!copied_) {
        std::copy_n(st.IndexPartner.begin(), st.CSlen, st.PartnerPos.begin());
        copied_ = true;
    }
    untestedPass(st);
}

}  // namespace cw::detail
