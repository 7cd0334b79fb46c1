// The determinant screen before naming (see census_screen.h).
#include "topology/census_screen.h"

#include <algorithm>

#include "core/knot_determinant.h"
#include "topology/naming.h"

namespace cw::topology {

namespace {

// The census knots' determinants, ascending, without repeats.
const std::vector<std::uint32_t>& censusDeterminants() {
    static const std::vector<std::uint32_t> dets = [] {
        std::vector<std::uint32_t> d;
        for (const CensusKnot& k : censusKnots()) d.push_back(k.determinant);
        std::sort(d.begin(), d.end());
        d.erase(std::unique(d.begin(), d.end()), d.end());
        return d;
    }();
    return dets;
}

}  // namespace

std::uint32_t foldedDeterminant(const std::vector<int>& terms, DeterminantWorkspace& work) {
    const std::uint32_t r = work.modPrime(terms, kCensusDeterminantPrime);
    if (r >= kCensusDeterminantPrime) return kCensusDeterminantPrime;
    return std::min(r, kCensusDeterminantPrime - r);
}

bool censusHasDeterminant(std::uint32_t folded) {
    const auto& dets = censusDeterminants();
    return std::binary_search(dets.begin(), dets.end(), folded);
}

bool determinantRulesOutCensus(const std::vector<int>& terms, DeterminantWorkspace& work) {
    const std::uint32_t folded = foldedDeterminant(terms, work);
    // 1 must stay open: it is the unknot's, and a census knot's too.
    return folded < kCensusDeterminantPrime && folded != 1 && !censusHasDeterminant(folded);
}

}  // namespace cw::topology
