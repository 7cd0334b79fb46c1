// Invariants kept for every census knot, so that a knot whose invariants
// match none of them is known at once not to be a census knot (and the slow
// searches for its name are skipped). Both ignore mirror images, as the
// naming does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <link/link.h>
#include <maths/laurent.h>

#include "core/knot_determinant.h"
#include "topology/census_screen.h"

namespace cw::topology {

// The Jones polynomial as text, the same for a knot and its mirror image
// (the lesser of the texts of V(t) and V(1/t)).
inline std::string mirrorFreeJones(const regina::Laurent<regina::Integer>& jones) {
    regina::Laurent<regina::Integer> mirror = jones;
    mirror.invertX();
    return std::min(jones.str("x"), mirror.str("x"));
}

// The determinant's residue modulo kCensusDeterminantPrime, folded to
// min(r, p − r); kCensusDeterminantPrime when it cannot be computed.
inline std::uint32_t foldedDeterminant(const regina::Link& knot) {
    std::vector<int> gauss = knot.gaussData();
    DeterminantWorkspace work;
    const std::uint32_t r = work.modPrime(gauss, kCensusDeterminantPrime);
    if (r >= kCensusDeterminantPrime) return kCensusDeterminantPrime;
    return std::min(r, kCensusDeterminantPrime - r);
}

}  // namespace cw::topology
