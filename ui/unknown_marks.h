// The stored figure with some crossings marked not known (?n at both of
// their places), for the look-alikes: the crossings listed in the weave
// entry box, or every crossing when the box is empty.
#pragma once

#include <string>

#include "core/lookalikes.h"  // kMaxUnknownCrossings

namespace cw {

struct FigureState;

struct UnknownMarks {
    std::string sequence;  // the marked sequence text; empty when refused
    std::string problem;   // why it was refused, for the user
};

// `entry`: crossing numbers separated by spaces, as typed in the weave entry
// box. Refused: no stored sequence, anything but numbers and spaces, a
// number that is no crossing of the stored sequence, more than
// kMaxUnknownCrossings crossings marked.
UnknownMarks MarkUnknownCrossings(const FigureState& st, const std::string& entry);

}  // namespace cw
