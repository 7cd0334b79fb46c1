// The candidate index of the Rule 2 search.
//
// A Rule 2 pass at distance incr tests a position I only when its term has
// the sign of the term incr ahead, its partner stands more than incr ahead,
// and the partner of the term at I + incr stands incr from that partner on
// a side the pass looks at (right in the first two windows, left in the
// last two). Whether a position is such a candidate depends on the terms
// and partners at I and I + incr alone. The index counts the candidates of
// every distance, so a pass whose count is 0 tests nothing and its outcome
// follows from the last few positions.
//
// The two positions of a candidate have the same partner offset (partner
// position minus position) when the partners stand to the right, and the
// same partner sum when they stand to the left, so the positions are kept
// in lists by offset and by sum and only the positions of one list are
// ever paired. A Move 3 changes six positions: their pairs are taken out
// of the counts, the terms change, and their new pairs are counted.
//
// The index holds while the figure's length, terms and partners are the
// ones kept beside it (IndexTerms, IndexPartner); anything else that
// changes the terms leaves it unused until it is made again.
#pragma once

#include <cstdint>

#include "core/figure_state.h"

namespace cw::detail {

// Whether the index holds for the figure as it stands.
bool indexHolds(const FigureState& st);

// Makes the index from the terms and PartnerPos, which must hold for them.
// Leaves no index when the figure is too long or a label does not stand
// exactly twice with opposite signs.
void buildIndex(FigureState& st);

// Whether position i is a candidate at distance d by the index's partners.
bool indexCandidate(const FigureState& st, std::int32_t i, std::int32_t d);

// The first position from `from` to `last` (< IndexLen) that shares a list
// with the position d ahead (round the end): its term has that one's sign,
// and the partner of that one stands d after its partner (offset list) or d
// before it (sum list). last + 1 when there is none. Read in blocks, as
// such positions are few.
std::int32_t nextOnOneList(const FigureState& st, std::int32_t from, std::int32_t last, std::int32_t d);

// The same on list keys kept elsewhere for a figure of n terms, and those
// keys made from the terms and PartnerPos (which must hold) without an
// index.
std::int32_t nextSharingKey(const std::int16_t* offsetKeys, const std::int16_t* sumKeys, std::int32_t n,
                            std::int32_t from, std::int32_t last, std::int32_t d);
void listKeys(const FigureState& st, std::int16_t* offsetKeys, std::int16_t* sumKeys);

// Around a Move 3 on the six positions at[] (reduced): forgetMoved takes
// their pairs out of the counts before the terms change and returns
// whether the index held; only then is countMoved called once the terms
// have changed, to count their new pairs and keep the new terms and
// partners beside the index (or drop it when the six positions do not
// hold their labels' both terms).
bool forgetMoved(FigureState& st, const std::int32_t (&at)[6]);
void countMoved(FigureState& st, const std::int32_t (&at)[6]);

}  // namespace cw::detail
