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

// The same, read from `link`, which Regina built from the sequence's Gauss
// code.
Handedness handednessOf(const regina::Link& link, const Sequence& sequence);

}  // namespace cw::topology
