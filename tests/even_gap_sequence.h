// Random sequences for the tests that compare the verdict with planarity:
// `n` crossings with an even number of terms between the two passes of every
// crossing (the first pass at an even place, the second at an odd one), over
// or under at random. Check Input takes every one; many have no plane figure.
#pragma once

#include <algorithm>
#include <random>
#include <vector>

namespace cw::testing {

inline std::vector<int> evenGapSequence(int n, std::mt19937& rng) {
    std::vector<int> odd(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) odd[static_cast<std::size_t>(k)] = 2 * k + 1;
    std::shuffle(odd.begin(), odd.end(), rng);
    std::vector<int> terms(static_cast<std::size_t>(2 * n));
    for (int k = 0; k < n; ++k) {
        const int sign = rng() % 2 ? 1 : -1;
        terms[static_cast<std::size_t>(2 * k)] = sign * (k + 1);
        terms[static_cast<std::size_t>(odd[static_cast<std::size_t>(k)])] = -sign * (k + 1);
    }
    return terms;
}

}  // namespace cw::testing
