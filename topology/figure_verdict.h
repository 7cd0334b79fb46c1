// What the command line and the Collection window report as a figure's
// verdict: the words of its record ("unknot", "knotted", "not planar",
// "undecided") and the knot's name. A figure is first asked whether some
// plane figure has its sequence as given (what the moves leave of one that
// none has proves nothing); then the moves' own proof counts; only then is
// the verdict engine asked, of what the moves leave. Both callers share this
// path, so that the same sequence gets the same words in both.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "topology/verdict.h"

namespace cw::topology {

struct FigureVerdict {
    std::string verdict;  // verdictWord(): "unknot", "knotted", "not planar" or "undecided"
    std::string knot;     // the knot's name for a knotted figure, when known; else empty
};

// The verdict as the user reads it, the words of a record for `kind`:
// "unknot", "knotted", "not planar", "undecided".
std::string verdictWord(Verdict::Kind kind);

// What is settled before the engine is asked, for a figure whose checked
// terms are `terms` and which the moves did (`unravels`) or did not
// unravel: "not planar" when no plane figure has the sequence, "undecided"
// when that could not be found out, "unknot" when the moves unravel it;
// nullopt when the engine must decide what the moves leave. Quick (no
// verdict engine); safe on any thread. Never throws.
std::optional<FigureVerdict> settledBeforeDeciding(const std::vector<int>& terms, bool unravels);

// The record's words for the engine's verdict on what the moves left.
FigureVerdict figureVerdict(const Verdict& v);

// The whole path for a caller that decides in place: settledBeforeDeciding,
// else `decide` called once on `remainingTerms` and its verdict in words.
FigureVerdict figureVerdict(const std::vector<int>& terms, bool unravels, const std::vector<int>& remainingTerms,
                            const std::function<Verdict(const std::vector<int>&)>& decide);

}  // namespace cw::topology
