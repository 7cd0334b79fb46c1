// Naming a knotted diagram: which prime knot of at most 10 crossings it is,
// when that can be told with certainty, from the census that Regina ships.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "topology/sandbox.h"
#include "topology/verdict.h"

namespace regina {
class Link;
}

namespace cw::topology {

// Largest simplified diagram, and most diagrams, searched for a census
// diagram one Reidemeister move higher.
inline constexpr int kRewriteNameMaxCrossings = 14;
inline constexpr long kRewriteNameMaxDiagrams = 20000;
// Diagrams whose slow searches are remembered per process (by signature).
inline constexpr std::size_t kNamesRemembered = 4096;
// Largest simplified diagram for which the name is sought through the
// canonical triangulation of the complement.
inline constexpr int kCanonicalNameMaxCrossings = 60;

// The knots that can be named: the minimal diagrams of the prime knots of at
// most 10 crossings in the census, read from it when this library was built
// (the generated knot table defines censusKnots()).
struct CensusKnot {
    std::string_view classical;   // e.g. "3_1"
    std::string_view census;      // the census's own name, e.g. "3a_1"
    std::string_view signature;   // knot signature of the census diagram
    std::string_view complement;  // isomorphism signature of the canonical
                                  // triangulation of the complement; empty
                                  // when it has none (torus knots)
    std::string_view jones;       // Jones polynomial, mirror-free (census_keys.h)
    std::uint32_t determinant;    // |Δ(−1)|
};
std::span<const CensusKnot> censusKnots();

// The census knots that `knot` may be (up to mirror image): those with its
// determinant and, for a diagram of at most `jonesMaxCrossings`, its Jones
// polynomial. Empty: it is certainly none of them.
std::vector<const CensusKnot*> censusCandidates(const regina::Link& knot, int jonesMaxCrossings);

// Names the knotted `knot` (a simplified diagram) into `v`: sets v.name and
// adds to v.method "; named because ..." when its diagram, or one reached
// from it by Reidemeister moves, is a census diagram, or when the canonical
// triangulation of its complement is that of a census knot. A knot that
// has no census candidates is left unnamed at once. The slow ways spend CPU
// time from `account` (the search of diagrams here, the complement in the
// sandbox) and stop when it is spent; when they cannot finish, `v` stays
// unnamed. Single-threaded processes only (it forks).
void nameKnotted(const regina::Link& knot, Verdict& v, CpuAccount& account);

}  // namespace cw::topology
