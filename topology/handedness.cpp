// Infers the handedness of each crossing from the classical Gauss code.
#include "topology/handedness.h"

#include <link/link.h>

#include <algorithm>

#include "core/diagram_faces.h"

namespace cw::topology {

// Builds a Regina link from the sequence's Gauss code, and turns a failure to build it into the
// error text instead of letting the exception escape.
Handedness crossingHandedness(const Sequence& sequence) {
    Handedness out;
    const std::vector<int>& code = sequence.gaussCode();
    regina::Link link;
    try {
        link = regina::Link::fromGauss(code.begin(), code.end());
    } catch (const std::exception& e) {
        out.error = std::string("the sequence is not a valid crossing code: ") + e.what();
        return out;
    }
    return handednessOf(link, sequence);
}

// Only an OddGap problem from the check counts as not planar. Any other check problem, or a
// library failure, leaves the answer Unknown.
Planarity planarity(const std::vector<int>& terms) {
    const SequenceCheck checked = Sequence::check(terms);
    if (!checked.ok()) {
        if (checked.problem.kind == SequenceProblem::Kind::OddGap) return {Planarity::NotPlanar, checked.problem.message};
        return {Planarity::Unknown, checked.problem.message};
    }
    const std::vector<int>& code = checked.sequence->gaussCode();
    regina::Link link;
    try {
        link = regina::Link::fromGauss(code.begin(), code.end());
    } catch (const regina::InvalidArgument&) {
        return {Planarity::NotPlanar, "its crossings cannot be placed in the plane in this order"};
    } catch (const std::exception& e) {
        return {Planarity::Unknown, std::string("the topology library failed: ") + e.what()};
    }
    const Handedness signs = handednessOf(link, *checked.sequence);
    if (!signs.error.empty()) return {Planarity::Unknown, "the topology library failed: " + signs.error};
    // Even with an order Regina accepts and signs it derived, the diagram's regions must still
    // form a sphere.
    if (!diagramFaces(*checked.sequence, signs.sign))
        return {Planarity::NotPlanar, "the regions of its diagram do not form a sphere"};
    return {Planarity::Planar, ""};
}

Handedness handednessOf(const regina::Link& link, const Sequence& sequence) {
    Handedness out;
    const std::size_t m = sequence.gaussCode().size();
    // Each crossing appears twice in the code, so a single component needs a code twice as long as
    // the crossing count. For example, 3 crossings need 6 terms.
    if (link.countComponents() != 1 || link.size() * 2 != m) {
        out.error = "the sequence does not describe a single closed string";
        return out;
    }
    // Follow the string alongside the sequence, trying each starting point,
    // so that nothing is assumed about how Regina numbers or starts it.
    std::vector<const regina::Crossing*> at;
    std::vector<int> upper;
    regina::StrandRef strand = link.component(0);
    // Records, for each step along the component, its crossing and whether the strand there is the
    // upper one (strand() == 1). The walk stops early if a strand has no crossing.
    for (std::size_t i = 0; i < m; ++i) {
        if (!strand.crossing()) break;
        at.push_back(strand.crossing());
        upper.push_back(strand.strand());
        strand = strand.next();
    }
    if (at.size() != m) {
        out.error = "the sequence could not be followed";
        return out;
    }
    const int n = sequence.crossingCount();
    std::vector<const regina::Crossing*> crossingOf(static_cast<std::size_t>(n));
    // Each start tries one rotation of the walk, pairing sequence term i with walk step
    // (i+start)%m. For example, with m=6 and start=2, term 5 pairs with step 1. A rotation matches
    // when over/under agree at every step and each crossing number maps to only one Regina
    // crossing.
    for (std::size_t start = 0; start < m; ++start) {
        std::fill(crossingOf.begin(), crossingOf.end(), nullptr);
        bool match = true;
        for (std::size_t i = 0; i < m && match; ++i) {
            const std::size_t k = (i + start) % m;
            const regina::Crossing*& mine = crossingOf[static_cast<std::size_t>(sequence.crossingAt(i))];
            match = (upper[k] == 1) == sequence.overAt(i) && (!mine || mine == at[k]);
            mine = at[k];
        }
        if (match) {
            // The signs are pushed in the sequence's crossing numbering, not Regina's.
            for (const regina::Crossing* c : crossingOf) out.sign.push_back(c->sign());
            return out;
        }
    }
    // Reached only when no rotation matched the walk.
    out.error = "the sequence could not be followed";
    return out;
}

}  // namespace cw::topology
