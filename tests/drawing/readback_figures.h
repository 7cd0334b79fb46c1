// The figures the drawing's read-back test draws, each with a name: the
// samples, samples joined end to end, generated figures of 100 crossings and
// more, small hand-picked cases, families built by rule and many small
// random curves. The benchmark lays out the same list to compare layouts.
#pragma once

#include <string>
#include <vector>

#include "tests/drawing/figures.h"
#include "ui/catalogue.h"

namespace cw::drawing::testing {

struct NamedFigure {
    std::string name;
    std::vector<int> terms;
    // The generator's promise: at least this many terms (it may fall short
    // of the crossings asked for by a few).
    std::size_t leastTerms = 0;
};

inline std::vector<std::vector<int>> sampleParts() {
    std::vector<std::vector<int>> parts;
    for (const auto& s : kSampleCatalogue) parts.push_back(parseTerms(s.sequence));
    return parts;
}

// A chain of curls.
inline std::vector<int> curlChain(int n) {
    std::vector<int> t;
    for (int i = 1; i <= n; ++i) {
        t.push_back(i);
        t.push_back(-i);
    }
    return t;
}
// A band twisted again and again: one long face round a row of bigons.
inline std::vector<int> twistedBand(int n) {
    std::vector<int> t;
    for (int i = 1; i <= n; ++i) t.push_back(i % 2 ? i : -i);
    for (int i = n; i >= 1; --i) t.push_back(i % 2 ? -i : i);
    return t;
}
// The (2, n) torus knot.
inline std::vector<int> torusKnot(int n) {
    std::vector<int> t;
    for (int k = 0; k < 2 * n; ++k) t.push_back(k % 2 == 0 ? k % n + 1 : -(k % n + 1));
    return t;
}

// The whole list, names unique and made of letters, digits and '_'.
inline std::vector<NamedFigure> readBackFigures() {
    std::vector<NamedFigure> out;
    const std::vector<std::vector<int>> parts = sampleParts();
    for (std::size_t k = 0; k < parts.size(); ++k) out.push_back({"sample" + std::to_string(k), parts[k]});
    // Samples joined into figures of about 30 crossings.
    constexpr int kJoinedCrossings = 30;
    for (unsigned seed : {1u, 2u, 3u})
        out.push_back({"joined30_" + std::to_string(seed), joinedFigure(parts, kJoinedCrossings, seed),
                       2u * kJoinedCrossings - 10});
    // Plane curves of random polygons (crowded, with many small faces), and
    // samples joined end to end (deeply nested, which squeezes the
    // barycentric start by many orders of magnitude).
    struct Generated {
        const char* name;
        bool curve;
        int crossings;
        unsigned seed;
    };
    for (const Generated& g : {Generated{"curve100a", true, 100, 1}, Generated{"curve100b", true, 100, 2},
                               Generated{"curve100c", true, 100, 3}, Generated{"curve100d", true, 100, 4},
                               Generated{"joined100a", false, 100, 1}, Generated{"joined100b", false, 100, 2},
                               Generated{"joined100c", false, 100, 3}, Generated{"joined100d", false, 100, 4},
                               Generated{"curve200", true, 200, 1},
                               // its most central outer face squeezes a part to nothing
                               Generated{"joined200", false, 200, 6}})
        out.push_back({g.name, g.curve ? randomCurve(g.crossings, g.seed) : joinedFigure(parts, g.crossings, g.seed),
                       2u * static_cast<std::size_t>(g.crossings) - 10});
    out.push_back({"kink", {1, -1}});
    out.push_back({"twoKinks", {1, -1, -2, 2}});
    out.push_back({"trefoil", {1, -2, 3, -1, 2, -3}});
    out.push_back({"unknotTwist", {1, -2, 2, -1}});
    // labels as the moves leave them, not 1..n
    out.push_back({"afterMove3", {-31, 10, -24, 31, 30, -30, -9, 24, -10, 9}});
    out.push_back({"largeLabels", {100000, -2, 37, -100000, 2, -37}});
    // Families up to the largest the tool takes.
    out.push_back({"curls5", curlChain(5)});
    out.push_back({"curls200", curlChain(200)});
    out.push_back({"band5", twistedBand(5)});
    out.push_back({"band64", twistedBand(64)});
    out.push_back({"band200", twistedBand(200)});
    out.push_back({"torus5", torusKnot(5)});
    out.push_back({"torus199", torusKnot(199)});
    // Many small random curves: kinks, bigons and crowded corners of every sort.
    for (unsigned seed = 1; seed <= 30; ++seed) out.push_back({"smallCurve" + std::to_string(seed), randomCurve(20, seed)});
    return out;
}

}  // namespace cw::drawing::testing
