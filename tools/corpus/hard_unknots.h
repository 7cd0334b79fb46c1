// Hard diagrams of the unknot: diagrams on which no Reidemeister move that
// keeps or lowers the number of crossings applies at all, so a simplifier
// that never adds crossings is stuck at once.
//
// The pieces are plat closures of four-strand braids. Caps join positions
// 1-2 and 3-4 above the braid and below it; a plat closure of a word in
// s1, s2, s3 is a two-bridge knot (or link) whose type the word's twists
// give: with the word cut into runs of s2 and runs of s1/s3 (s1 and s3
// commute, and a twist of positions 1-2 and one of positions 3-4 turn the
// four-ended tangle below the top caps the same way), the runs' exponent
// sums a1, -a2, a3, ... (s2 runs counted as they are, s1/s3 runs negated)
// are the terms of the continued fraction
//   p/q = a1 + 1/(a2 + 1/(a3 + ...)),
// and the closure is the unknot exactly when |p| = 1. A word that puts part
// of a twist at positions 1-2 and the rest, of the other sign, at positions
// 3-4 asks for a flype before anything cancels, and some of those diagrams
// have no move that does not add crossings (monotoneStuck below).
//
// Such pieces are joined by connected sums (a connected sum of unknot
// diagrams is an unknot diagram, and a face along a seam has at least four
// sides when both pieces have no one-sided face, so the sum stays stuck).
#pragma once

#include <cstdint>
#include <vector>

namespace cw::corpus {

using Sequence = std::vector<int>;

// A four-strand braid word: +i is s_i and -i its inverse (i in 1..3), where
// s_i crosses the strand going from position i to i + 1 (top to bottom)
// over the other.
using PlatWord = std::vector<int>;

// The sequence of the plat closure of `word`, crossing k labelled k + 1,
// read from the top of position 1 going down; empty when the closure has
// more than one component.
Sequence platClosure(const PlatWord& word);

// Whether the plat closure of `word` is the unknot by the continued
// fraction above. The word must start and end with a run of s2 (else the
// top or bottom caps are merely twisted).
bool platIsUnknot(const PlatWord& word);

// Whether no Reidemeister move that keeps or lowers the crossings can
// apply to the figure: no label's two terms side by side (a kink), and no
// edge on which one strand passes over (or under) at both ends closes a
// cycle of two or three edges with other edges (a bigon one strand can be
// lifted off, or a triangle a strand can be passed over). Cycles that are
// not faces are counted too, so a figure may be refused that is in fact
// stuck, never the other way round.
bool monotoneStuck(const Sequence& s);

// A stuck unknot piece of 8 to `maxCrossings` crossings from `seed`: plat
// words of five to seven runs drawn until one is an unknot and its closure
// is stuck.
Sequence stuckUnknotPiece(std::uint32_t seed, int maxCrossings);

// The connected sum: `b` (labels shifted past `a`'s largest) spliced into
// `a` between the terms at `at` - 1 and `at`, entered at b's term `from`.
Sequence connectedSum(const Sequence& a, std::size_t at, const Sequence& b, std::size_t from);

// An unknot diagram of `crossings` crossings (at least 20) from `seed`:
// stuck pieces joined by connected sums at random places, mirrored and
// reversed at random, the last piece chosen to land on the count. Stuck as
// a whole (monotoneStuck holds).
Sequence gordianUnknot(int crossings, std::uint32_t seed);

}  // namespace cw::corpus
