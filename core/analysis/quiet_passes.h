// Scan passes that can test nothing, taken without scanning.
//
// A Rule 1 pass at distance incr > 1 tests a position only when the term
// incr ahead is its partner; a Rule 2 pass only at the candidates its index
// counts. A pass at a distance with no such position changes nothing but
// the pass's own marks: the rule, the cleared message, the cleared flags,
// the position it ends on (and for Rule 2 the partner table and what its
// last positions leave, see untestedPass). Those it sets here straight.
//
// The counts hold from one change of the terms to the next. Within one
// analysis the terms change only in a pass: a Move 3 raises MaxLabel and a
// cancellation shortens the figure, so the pair (CSlen, MaxLabel) tells
// when to count again. Clearing the flags and copying the partner table
// are done once after each pass that ran in full; the passes taken here
// after it would only repeat them.
#pragma once

#include <array>
#include <cstdint>

#include "core/figure_state.h"

namespace cw {

class WindowModel;

namespace detail {

// What a Rule 2 pass leaves when its index has no candidate at incr
// (rule2.cpp).
void untestedPass(FigureState& st);
// The list keys of every position (see candidate_index.h).
struct ListKeys {
    const std::int16_t* offset;
    const std::int16_t* sum;
};

// Rule2Search, which makes the partner table and the candidate index when
// they do not hold. With `given` keys (made from PartnerPos, which the
// caller knows to hold) it takes the table as it is, makes no index, and
// finds the positions to test from those keys.
void rule2Pass(FigureState& st, const ListKeys* given);
// The Rule 1 pass's loop over I from `from` on (rule1.cpp), and the search
// of Move3FromRule1 for J from `from` on (move3.cpp); with `twiceEach`
// (every label known to stand exactly twice) the search ends at the first
// partner it passes without a move, as no other can follow.
void rule1From(FigureState& st, std::int32_t from);
void move3FromRule1From(FigureState& st, std::int32_t from, bool twiceEach);

class QuietPasses {
public:
    // Whether the pass at st.incr (> 1) of rule 1 or 2 has nothing to test.
    bool rule1Empty(FigureState& st);
    bool rule2Empty(FigureState& st);
    // Leave what that pass leaves.
    void rule1(FigureState& st);
    void rule2(FigureState& st);
    // The Rule 1 pass at st.incr (> 1) that has something to test, made
    // by visiting only the positions whose partner stands incr ahead, in
    // order, until a Move 3 changes the terms; then as the plain pass does.
    // False (nothing done) when the counts cannot say.
    bool rule1(FigureState& st, bool);
    // Any pass run in full.
    void ranInFull() { settled_ = copied_ = false; }

private:
    void recount(FigureState& st);
    void settle(FigureState& st);

    std::int32_t len_ = -1, maxLabel_ = -1;  // the figure the counts are for
    bool usable_ = false;                    // each label twice, with opposite signs
    bool indexChecked_ = false;              // the Rule 2 index seen to hold for it
    std::array<std::int32_t, kTermSlots> partnerAhead_{};  // by distance: positions whose partner stands so far ahead
    std::array<std::int32_t, kTermSlots + 1> aheadStart_{};  // by distance: where its positions start in byAhead_
    std::array<std::int16_t, kTermSlots> byAhead_{};         // the positions, by that distance, each run in order
    std::array<std::int16_t, kTermSlots> partner_{};         // the position of each term's partner
    bool settled_ = false;  // flags cleared since the last full pass
    bool copied_ = false;   // partner table copied from the index since then
};

}  // namespace detail
}  // namespace cw
