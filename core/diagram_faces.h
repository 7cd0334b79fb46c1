// The faces of a figure drawn on the sphere: its crossings with the four ends
// of string round each in the order their handedness gives, and the faces
// this rotation closes up. One computation for the verdict's planarity test
// and the drawing's map.
#pragma once

#include <optional>
#include <vector>

#include "core/sequence.h"

namespace cw {

// Piece i is the string from term i to term i + 1 (the last one back to
// term 0). Each piece gives two darts: 2i runs along it, 2i + 1 back.
struct DiagramFaces {
    std::vector<int> tailOf;              // per dart: the crossing it leaves
    std::vector<std::vector<int>> faces;  // the darts round each face, in order
    std::vector<int> faceOf;              // per dart
};

// The faces of `sequence` (checked) with the handedness (+1 or -1) of each
// crossing, indexed as the sequence numbers them. Nothing when the faces do
// not make a sphere (a plane diagram of n crossings has n + 2 faces): then no
// plane figure has these crossings in this order with these handednesses.
// Nothing too when `handedness` has not one entry a crossing.
std::optional<DiagramFaces> diagramFaces(const Sequence& sequence, const std::vector<int>& handedness);

}  // namespace cw
