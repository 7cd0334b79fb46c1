// The handedness of each crossing of a figure, inferred from its sequence
// with Regina. Quick enough to call in the window's own process, unlike the
// verdict.
#pragma once

#include <string>
#include <vector>

namespace cw::topology {

// The handedness (+1 or -1) of each label's crossing, in the order in which
// the labels first occur, or an error text.
struct Handedness {
    std::vector<int> labels;
    std::vector<int> sign;
    std::string error;
};
Handedness crossingHandedness(const std::vector<int>& terms);

}  // namespace cw::topology
