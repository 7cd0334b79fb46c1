// Design and shape codes: short texts that name a figure up to the ways the
// same figure can be written down.
//
// Two sequences get the same design code exactly when one becomes the other
// by any mix of: renumbering the crossings; starting elsewhere along the
// string; following the string the other way (each term keeps its sign);
// seeing the figure from the back (every sign flipped). The shape code is the
// same for the projection alone (signs ignored), so figures with one shape
// are look-alikes of one another.
//
// Canonical form. A *reading* of a sequence of m terms is a start position,
// a direction and, for the design, whether every sign is flipped. A reading
// renumbers the crossings 1, 2, 3, ... in the order it meets them first and
// gives each term the key 2 * label, plus 1 when the term is over (for the
// shape, the key is the label alone). The canonical form is the reading
// whose keys are lexicographically least; it always begins with -1 (design)
// or 1 (shape).
//
// Text (fixed for good; a new form would get a new prefix):
//   design: "d1:" then each term of the canonical form as '+' or '-'
//           followed by its label in decimal, e.g. "d1:-1-2+2+1";
//   shape:  "s1:" then the labels of the canonical form in decimal,
//           separated by '.', e.g. "s1:1.2.2.1".
// The open loop (no terms) has the codes "d1:" and "s1:".
//
// The codes read any labels (including the fresh ones the moves give), as
// long as every label is used exactly twice, once over and once under;
// the code of what the analysis leaves is thus the code of the remaining
// figure with its crossings renumbered. Cost: O(m^2) for m terms, usually
// far less (a reading is dropped at its first key above the best so far).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

struct FigureCodes {
    std::string design;
    std::string shape;
};

// True when every term is non-zero and every label is used exactly twice
// with opposite signs (no check of the gaps between them).
bool isPairedSequence(std::span<const int> terms);

// Both codes, or nullopt when the sequence is not paired as above.
std::optional<FigureCodes> figureCodes(std::span<const int> terms);

// The canonical forms themselves (empty when the sequence is not paired).
std::vector<int> canonicalDesign(std::span<const int> terms);
std::vector<int> canonicalShape(std::span<const int> terms);

// Reads a code back into its canonical form; nullopt when the text is not a
// code of that kind (wrong prefix, bad number, labels not numbered in order
// of first appearance, a label not used twice, or not the least reading).
std::optional<std::vector<int>> decodeDesign(std::string_view code);
std::optional<std::vector<int>> decodeShape(std::string_view code);

}  // namespace cw
