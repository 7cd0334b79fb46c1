// Test figures for the benchmarks: sequences of known diagrams scrambled by
// random Reidemeister moves from a fixed seed, so that every run measures
// the same inputs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cw::corpus {

using Sequence = std::vector<int>;

// The (2, k) torus knot's alternating diagram, k odd and at least 3 (the
// trefoil for 3).
Sequence torusKnot(int k);

// Scrambles a plane figure's sequence by random moves until it has
// `crossings` crossings, keeping it a diagram of the same knot:
//  - a kink (a label's two terms side by side) pushed in anywhere;
//  - one of the two strands at a crossing pushed over or under the other
//    next to it (two new crossings, in the order the plane allows);
//  - when `planar` is given, with probability `triangleShare` a triangle of
//    three crossings is passed over (the two terms of each side change
//    places) where one strand lies over the other two and `planar` accepts
//    the result.
// Fresh labels go on from the largest label in use.
struct ScrambleOptions {
    int crossings = 100;
    double triangleShare = 0;
    std::function<bool(const Sequence&)> planar;
};
Sequence scramble(Sequence start, const ScrambleOptions& options, std::uint32_t seed);

// The corpora of the benchmarks, each of `count` figures from `seed`:
// unknots of 50, 100 and 200 crossings from the plain loop (kinks and
// pushes only), knots of 100 from the torus knots of 3 to 9 crossings, and
// unknots of 200 with triangle moves mixed in (needs `planar`), and unknots
// of 191 to 200 joined by connected sums from plat closures that no
// cancellation applies to (hard_unknots.h): some with triangle moves to try
// (gordian: 60% of the pieces after the first), or none at all (stuck: no
// move that keeps or lowers the crossings applies).
enum class Kind { Unknot50, Unknot100, Unknot200, Knot100, HardUnknot200, GordianUnknot200, StuckUnknot200 };
std::vector<Sequence> make(Kind kind, int count, std::uint32_t seed,
                           const std::function<bool(const Sequence&)>& planar = {});

// The sequence as typed: the terms separated by single spaces.
std::string text(const Sequence& s);

}  // namespace cw::corpus
