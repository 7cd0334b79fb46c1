// A quick screen before naming: the determinants of the census knots, and
// whether a diagram's determinant rules every one of them out. It needs no
// knot theory library, so the verdict's client can screen diagrams itself
// before asking the helper.
#pragma once

#include <cstdint>
#include <vector>

namespace cw {
class DeterminantWorkspace;
}

namespace cw::topology {

// The prime the determinants are compared modulo. Census determinants are
// far below half of it, so a residue r stands for |det| = min(r, p − r).
inline constexpr std::uint32_t kCensusDeterminantPrime = 2147483629u;

// The determinant of the knot drawn by `terms` (each label twice, once
// positive and once negative), modulo kCensusDeterminantPrime and folded to
// min(r, p − r); kCensusDeterminantPrime when `terms` is not such a
// sequence. Leaves `work` as its last use left it.
std::uint32_t foldedDeterminant(const std::vector<int>& terms, DeterminantWorkspace& work);

// Whether some census knot has the folded determinant `folded`.
bool censusHasDeterminant(std::uint32_t folded);

// True when no census knot can be the knot drawn by `terms`: its
// determinant is none of theirs, and so (every census list holds 1) not
// 1 either, which proves it knotted. Such a knot is knotted and can get no
// name. False when it may be one of them, or `terms` is not a sequence.
bool determinantRulesOutCensus(const std::vector<int>& terms, DeterminantWorkspace& work);

}  // namespace cw::topology
