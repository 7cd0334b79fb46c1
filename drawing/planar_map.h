// The figure as a map on the sphere: the crossings with the four ends of
// string round each in the order the handedness gives, the faces that this
// rotation closes up, and the order in which faces are tried as the outer one.
#pragma once

#include <optional>
#include <vector>

#include "core/sequence.h"

namespace cw::drawing {

// Piece i is the string from term i to term i + 1 (the last one back to
// term 0). Each piece gives two darts: 2i runs along it, 2i + 1 back.
struct PlanarMap {
    int crossingCount = 0;
    int pieceCount = 0;                // as many as terms
    std::vector<int> crossingAt;       // per term: the crossing met (0..n-1)
    std::vector<int> overTerm, underTerm;  // per crossing: the terms that pass over and under it
    std::vector<int> handedness;       // per crossing: +1 or -1
    std::vector<int> label;            // per crossing: the user's label
    std::vector<int> tailOf;           // per dart: the crossing it leaves
    std::vector<std::vector<int>> faces;  // the darts round each face, in order
    std::vector<int> faceOf;           // per dart
    std::vector<int> eccentricity;     // per face: the most faces away any other lies
    std::vector<int> outerCandidates;  // faces to try as the outer one, best first

    // The piece that arrives at term i.
    int pieceBefore(int i) const { return (i - 1 + pieceCount) % pieceCount; }
};

// Builds the map of a checked sequence with the handedness of each crossing
// (indexed as the sequence numbers them). Nothing when the faces do not make
// a sphere: then no plane figure has these crossings in this order.
std::optional<PlanarMap> buildPlanarMap(const Sequence& sequence, const std::vector<int>& handedness);

}  // namespace cw::drawing
