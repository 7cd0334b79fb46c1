// The handedness of each crossing of a figure, inferred from its sequence
// with Regina. Quick enough to call in the window's own process, unlike the
// verdict.
#pragma once

#include <string>
#include <vector>

#include "core/sequence.h"

namespace regina {
class Link;
}

namespace cw::topology {

// The handedness (+1 or -1) of each crossing, indexed as the sequence
// numbers them (in order of first appearance), or an error text.
struct Handedness {
    std::vector<int> sign;
    std::string error;
};
Handedness crossingHandedness(const Sequence& sequence);

// Whether some figure in the plane has the sequence `terms`: its crossings
// can be placed in this order and, with the handedness the order fixes, the
// regions of its diagram form a sphere. The moves of the analysis may turn a
// sequence that no plane figure has into one that some figure has, so this
// is asked of a figure as given before anything is concluded from what the
// moves leave of it.
struct Planarity {
    enum Kind { Planar, NotPlanar, Unknown } kind = Unknown;
    std::string reason;  // why it is not planar, or why that is not known
};
Planarity planarity(const std::vector<int>& terms);

// The same, read from `link`, which Regina built from the sequence's Gauss
// code.
Handedness handednessOf(const regina::Link& link, const Sequence& sequence);

}  // namespace cw::topology
