// The verdict words of a whole figure; see figure_verdict.h.
#include "topology/figure_verdict.h"

#include "topology/handedness.h"

namespace cw::topology {

namespace {

// A verdict word with an empty knot name.
FigureVerdict of(Verdict::Kind kind) { return {verdictWord(kind), {}}; }

}  // namespace

std::string verdictWord(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Unknot: return "unknot";
        case Verdict::Knotted: return "knotted";
        case Verdict::NotPlanar: return "not planar";
        // Undecided leaves the switch and reaches the return below, which also catches any value
        // outside the enum.
        case Verdict::Undecided: break;
    }
    return "undecided";
}

std::optional<FigureVerdict> settledBeforeDeciding(const std::vector<int>& terms, bool unravels) {
    // Planarity is judged on the sequence as given, not on what the moves leave. Only Planar goes
    // on to the moves' own proof.
    switch (planarity(terms).kind) {
        case Planarity::NotPlanar: return of(Verdict::NotPlanar);
        case Planarity::Unknown: return of(Verdict::Undecided);
        case Planarity::Planar: break;
    }
    // The moves themselves prove it.
    if (unravels) return of(Verdict::Unknot);
    return std::nullopt;
}

FigureVerdict figureVerdict(const Verdict& v) {
    FigureVerdict f = of(v.kind);
    // The name is kept only for Knotted, so every other verdict reports an empty knot.
    if (v.kind == Verdict::Knotted) f.knot = v.name;
    return f;
}

FigureVerdict figureVerdict(const std::vector<int>& terms, bool unravels, const std::vector<int>& remainingTerms,
                            const std::function<Verdict(const std::vector<int>&)>& decide) {
    if (auto settled = settledBeforeDeciding(terms, unravels)) return *std::move(settled);
    // Reached only when nothing was settled, and decide is then called exactly once, on the
    // remaining terms.
    return figureVerdict(decide(remainingTerms));
}

}  // namespace cw::topology
