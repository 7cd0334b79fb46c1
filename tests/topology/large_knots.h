// Large knotted figures built by rule, for the tests of the verdict.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace cw::topology {

// The (2, n) torus knot's standard diagram: n crossings met twice in turn,
// over and under alternately.
inline std::vector<int> twist(int n) {
    std::vector<int> terms;
    for (int k = 0; k < 2 * n; ++k) terms.push_back(k % 2 == 0 ? k % n + 1 : -(k % n + 1));
    return terms;
}

// `count` trefoils tied one after the other (their connected sum).
inline std::vector<int> trefoilChain(int count) {
    std::vector<int> terms;
    for (int j = 0; j < count; ++j) {
        const int b = 3 * j;
        for (int t : {1, -2, 3, -1, 2, -3}) terms.push_back(t > 0 ? b + t : t - b);
    }
    return terms;
}

// A kink: a crossing passed twice in a row, added at the end.
inline std::vector<int> withKinks(std::vector<int> terms, int kinks) {
    int next = 0;
    for (int t : terms) next = std::max(next, std::abs(t));
    for (int i = 1; i <= kinks; ++i) {
        terms.push_back(next + i);
        terms.push_back(-(next + i));
    }
    return terms;
}

}  // namespace cw::topology
