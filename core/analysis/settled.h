// Figures on which no Move 3 can ever apply.
//
// Every Move 3 the passes make relabels a triangle: three pairs of
// side-by-side positions (I, I + 1), (J, J +/- 1), (K, K + 1), where J holds
// the partner of the term at I, the third pair holds the partners of the
// terms at I + 1 and at J's neighbour, and at least one of the first two
// pairs has two terms of one sign (a strand that passes over, or under, at
// both ends). Rule 1 finds the same shape from a label whose terms stand
// incr apart. When no such triangle stands anywhere in the circular
// sequence, no test of any pass applies a move, and a pass that cancels
// nothing leaves the terms as they are: the rest of the analysis then
// changes no term, and what each pass leaves in the search fields depends
// on the terms alone, not on what the passes before it left.
#pragma once

#include "core/figure_state.h"

namespace cw::detail {

// True when every label stands exactly twice with opposite signs, PartnerPos
// holds the partner of every term, and no triangle of the shape above, with
// a same-sign pair among its three, stands in the sequence. False whenever
// it cannot tell (labels beyond LabelPos, fewer than eight terms, a partner
// table that does not hold).
bool noMoveCanApply(const FigureState& st);

}  // namespace cw::detail
