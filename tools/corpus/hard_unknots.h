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
// sides when both pieces have no one-sided face, so a sum of stuck pieces
// stays stuck). Pieces that leave a simplifier triangle moves to try, but
// no cancellation to start with, make it work before it is stuck.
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

// The Reidemeister moves that keep or lower the crossings and could apply
// to the figure: a kink (a label's two terms side by side) or a bigon one
// strand can be lifted off (an edge on which the strand passes over, or
// under, at both ends, joined to a second edge between the same two
// crossings), and the edges on which a strand passes over or under at both
// ends that close a triangle with two other edges (a triangle the strand
// can be passed over). Cycles that are not faces are counted too, so moves
// may be reported that are not there, never the other way round.
struct MonotoneMoves {
    bool cancellation = false;  // a kink or a bigon
    int triangles = 0;          // edges that close such a triangle
};
MonotoneMoves monotoneMoves(const Sequence& s);

// Whether none of those moves applies: every simplifier that never adds
// crossings is stuck at once. False for the empty sequence.
bool monotoneStuck(const Sequence& s);

// An unknot piece of 8 to `maxCrossings` crossings (at least 9) from
// `seed`: plat words of five or seven runs drawn until one is an unknot
// whose closure has no kink or bigon to cancel and either no triangle a
// strand can pass over (stuck) or at least one (`withTriangles`).
Sequence unknotPiece(std::uint32_t seed, int maxCrossings, bool withTriangles);

// The connected sum: `b` (labels shifted past `a`'s largest) spliced into
// `a` between the terms at `at` - 1 and `at`, entered at b's term `from`.
Sequence connectedSum(const Sequence& a, std::size_t at, const Sequence& b, std::size_t from);

// An unknot diagram of `crossings` - 9 to `crossings` crossings (at least
// 20) from `seed`: pieces joined by connected sums at random places,
// mirrored and reversed at random, with no kink or bigon to cancel. The
// first piece is stuck; each further one has triangles with probability
// `triangleShare`, else it is stuck too. With `triangleShare` 0 the whole
// sum is stuck (monotoneStuck holds); with triangles, a simplifier has
// triangle moves to try, some of which lead to cancellations inside their
// piece, the rest round in circles.
Sequence gordianUnknot(int crossings, std::uint32_t seed, double triangleShare);

}  // namespace cw::corpus
