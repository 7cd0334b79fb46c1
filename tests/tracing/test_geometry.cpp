// The geometry of a traced string: crossings, their numbering, the sequence
// read off, the places refused, and the thinning of freehand strokes.
#include "tracing/geometry.h"

#include "tests/tracing/geometry_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <random>

namespace cw::tracing {
namespace {

class Sequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Sequences, ReadAsExpected) {
    const SequenceCase& c = GetParam();
    const Tracing t = trace(c.points, c.over);
    ASSERT_TRUE(t.problems.empty()) << t.problems.front().reason;
    EXPECT_EQ(t.sequence(), c.sequence);
    EXPECT_EQ(checkOver(t, c.over), std::nullopt);
    EXPECT_EQ(t.passes.size(), 2 * t.crossings.size());
}

INSTANTIATE_TEST_SUITE_P(Small, Sequences, ::testing::ValuesIn(kSequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The labels are 1, 2, 3, ... in the order first met from point 0.
void expectNumberedInOrder(const Tracing& t) {
    int next = 1;
    std::vector<bool> seen(t.crossings.size() + 1, false);
    for (const Pass& p : t.passes) {
        const int label = t.crossings[static_cast<size_t>(p.crossing)].label;
        if (!seen[static_cast<size_t>(label)]) {
            EXPECT_EQ(label, next);
            seen[static_cast<size_t>(label)] = true;
            ++next;
        }
    }
}

// The sequence relabelled 1, 2, ... in order of first occurrence, least over
// all starting points.
std::vector<int> canonical(const std::vector<int>& terms) {
    std::vector<int> best;
    for (size_t r = 0; r < terms.size(); ++r) {
        std::map<int, int> rename;
        std::vector<int> seq;
        for (size_t k = 0; k < terms.size(); ++k) {
            const int t = terms[(r + k) % terms.size()];
            const int label = rename.emplace(std::abs(t), static_cast<int>(rename.size()) + 1).first->second;
            seq.push_back(t > 0 ? label : -label);
        }
        if (best.empty() || seq < best) best = seq;
    }
    return best;
}

TEST(Numbering, StartsAtPointZeroAndFollowsThePoints) {
    // Starting one point later on the trefoil: the crossing of segments 0 and
    // 3 (old numbering) is now met last of the three.
    std::vector<Vec> shifted(kTrefoil.begin() + 1, kTrefoil.end());
    shifted.push_back(kTrefoil.front());
    const Tracing t = trace(shifted, {});
    ASSERT_TRUE(t.problems.empty());
    expectNumberedInOrder(t);
    ASSERT_EQ(t.crossings.size(), 3u);
    // Old segment s is new segment s - 1; old 0 is new 5.
    EXPECT_EQ(t.crossings[0].first, 0);
    EXPECT_EQ(t.crossings[0].second, 3);
    EXPECT_EQ(t.crossings[2].first, 2);
    EXPECT_EQ(t.crossings[2].second, 5);
    // A curl met before a later one on the same loop keeps label 1.
    const Tracing c = trace(kTwoCurls, {});
    ASSERT_EQ(c.crossings.size(), 2u);
    EXPECT_EQ(c.crossings[0].first, 0);
    EXPECT_EQ(c.crossings[1].first, 4);
}

TEST(Numbering, OppositeOrderReadsTheSequenceBackwards) {
    const std::vector<std::pair<std::vector<Vec>, std::vector<OverEntry>>> figures = {
        {kTrefoil, {{0, 3, 0}, {1, 4, 4}, {2, 5, 2}}},
        {kTwoCurls, {{0, 3, 0}, {4, 7, 7}}},
        {kEight, {{0, 2, 2}}},
    };
    for (const auto& [points, over] : figures) {
        const Tracing forward = trace(points, over);
        ASSERT_TRUE(forward.problems.empty());
        ASSERT_TRUE(forward.allKnown());
        const int n = static_cast<int>(points.size());
        std::vector<Vec> reversed(points.rbegin(), points.rend());
        // Segment s runs from point s to s+1; reversed, that is segment n-2-s.
        auto flip = [n](int s) { return ((n - 2 - s) % n + n) % n; };
        std::vector<OverEntry> reversedOver;
        for (const OverEntry& e : over) {
            const int a = flip(e.i), b = flip(e.j);
            reversedOver.push_back({std::min(a, b), std::max(a, b), flip(e.top)});
        }
        const Tracing backward = trace(reversed, reversedOver);
        ASSERT_TRUE(backward.problems.empty());
        ASSERT_TRUE(backward.allKnown());
        expectNumberedInOrder(backward);
        std::vector<int> expected = forward.terms();
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(canonical(backward.terms()), canonical(expected));
        EXPECT_NE(backward.sequence(), "");
    }
}

TEST(Numbering, OpenStringsCountOnlyTheirSegments) {
    // The eight without its closing segment still crosses; the trefoil
    // without its last segment loses the crossing of segments 2 and 5.
    EXPECT_EQ(trace(kEight, {}, false).sequence(), "?1 ?1");
    EXPECT_EQ(trace(kTrefoil, {}, false).crossings.size(), 2u);
}

class Problems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(Problems, AreRefusedWithTheirReason) {
    const ProblemCase& c = GetParam();
    const Tracing t = trace(c.points, {});
    ASSERT_FALSE(t.problems.empty());
    const Problem& p = t.problems.front();
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.points, c.pointIndices);
    EXPECT_EQ(p.segments, c.segmentIndices);
    EXPECT_EQ(p.reason, c.reason);
    EXPECT_TRUE(t.crossings.empty());
    EXPECT_EQ(t.sequence(), "");
    EXPECT_EQ(countCrossings(c.points), -1);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, Problems,
    ::testing::Values(
        ProblemCase{"tooFew", {{0, 0}, {1, 1}}, ProblemKind::TooFewPoints, {}, {}, "fewer than three points (2)"},
        ProblemCase{"notANumber", {{0, 0}, {1, NAN}, {1, 0}}, ProblemKind::BadCoordinate, {1}, {},
                    "point 1 has a coordinate that is not a number between -1000000 and 1000000"},
        ProblemCase{"tooFar", {{0, 0}, {1, 1}, {2e6, 0}}, ProblemKind::BadCoordinate, {2}, {},
                    "point 2 has a coordinate that is not a number between -1000000 and 1000000"}),
    [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Degenerate, Problems, ::testing::ValuesIn(kPlaneProblemCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Problems, EveryPlaceIsListedAndOnlyOnce) {
    // A touch at point 3 and a pass through at point 6, both on segment 0,
    // beside a proper crossing of segments 0 and 8.
    const std::vector<Vec> points = {{0, 0}, {10, 0}, {10, 4}, {8, 0}, {6, 4}, {5, 4},
                                     {5, 0}, {5, -4}, {2, -4}, {2, 4}, {0, 4}};
    const Tracing t = trace(points, {});
    ASSERT_EQ(t.problems.size(), 2u);
    EXPECT_EQ(t.problems[0].reason, "the string touches segment 0 at point 3 without crossing it");
    EXPECT_EQ(t.problems[1].reason, "point 6 lies on segment 0");
    // The marks are where the places are.
    EXPECT_EQ(t.problems[0].at, (Vec{8, 0}));
    // An overlap is marked on the stretch the segments share, x from 3 to 4.
    const Tracing o = trace({{0, 0}, {4, 0}, {4, 2}, {5, 2}, {5, -1}, {2, -1}, {3, 0}, {6, 0}, {6, 4}, {0, 4}}, {});
    ASSERT_EQ(o.problems.size(), 1u);
    EXPECT_EQ(o.problems[0].at.y, 0);
    EXPECT_GE(o.problems[0].at.x, 3);
    EXPECT_LE(o.problems[0].at.x, 4);
}

TEST(OverEntries, ThoseNamingNoCrossingAreFound) {
    const Tracing t = trace(kTrefoil, {});
    struct Case {
        std::vector<OverEntry> over;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{0, 2, 0}}, "over entry 0 [0, 2, 0] names no crossing: segments 0 and 2 do not cross"},
        {{{0, 3, 0}, {1, 5, 5}}, "over entry 1 [1, 5, 5] names no crossing: segments 1 and 5 do not cross"},
        {{{3, 0, 0}}, "over entry 0 [3, 0, 0]: the first segment must be the smaller"},
        {{{0, 3, 1}}, "over entry 0 [0, 3, 1]: the segment on top must be 0 or 3"},
        {{{0, 3, 0}, {0, 3, 3}}, "over entry 1 [0, 3, 3] names the crossing of segments 0 and 3 again (first in over entry 0)"},
        {{{0, 99, 0}}, "over entry 0 [0, 99, 0] names no crossing: segments 0 and 99 do not cross"},
    };
    for (const Case& c : cases) EXPECT_EQ(checkOver(t, c.over), c.message);
    EXPECT_EQ(checkOver(t, {{0, 3, 3}, {2, 5, 5}}), std::nullopt);
}

// Random polygons with integer corners: the grid finds exactly the crossings
// that testing every pair finds.
std::int64_t orient(Vec a, Vec b, Vec c) {
    return static_cast<std::int64_t>((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}
int allPairs(const std::vector<Vec>& p) {
    const size_t n = p.size();
    int count = 0;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            const Vec a = p[i], b = p[(i + 1) % n], c = p[j], d = p[(j + 1) % n];
            if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) ++count;
        }
    return count;
}

TEST(Grid, FindsWhatEveryPairFinds) {
    int compared = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        // Long and short segments mixed: some polygons sprawl, some are local walks.
        const bool walk = seed % 2 == 0;
        std::uniform_int_distribution<int> coord(0, 20000), step(-300, 300);
        std::vector<Vec> p;
        const int n = 20 + static_cast<int>(seed) * 7;
        Vec at{10000, 10000};
        for (int k = 0; k < n; ++k) {
            if (walk) at = {std::clamp(at.x + step(rng), 0.0, 20000.0), std::clamp(at.y + step(rng), 0.0, 20000.0)};
            else at = {static_cast<double>(coord(rng)), static_cast<double>(coord(rng))};
            p.push_back(at);
        }
        const Tracing t = trace(p, {});
        if (!t.problems.empty()) continue;
        ++compared;
        EXPECT_EQ(static_cast<int>(t.crossings.size()), allPairs(p)) << "seed " << seed;
        expectNumberedInOrder(t);
    }
    EXPECT_GE(compared, 50);
}

TEST(Grid, StarPolygonsHaveEveryCrossing) {
    // The star {p/q} drawn in one stroke crosses itself p(q - 1) times.
    for (const auto& [p, q] : std::vector<std::pair<int, int>>{{5, 2}, {7, 3}, {11, 5}, {101, 50}, {211, 3}}) {
        std::vector<Vec> points;
        for (int k = 0; k < p; ++k) {
            const double a = 2 * std::numbers::pi * (k * q % p) / p;
            points.push_back({10000 * std::cos(a), 10000 * std::sin(a)});
        }
        const Tracing t = trace(points, {});
        ASSERT_TRUE(t.problems.empty()) << p << "/" << q << ": " << t.problems.front().reason;
        EXPECT_EQ(t.crossings.size(), static_cast<size_t>(p * (q - 1))) << p << "/" << q;
    }
}

TEST(Grid, LongSegmentsEverywhereStayBounded) {
    // A star of 1,001 points, every segment nearly a diameter: about half a
    // million crossings, more than are looked for; refused with its reason.
    std::vector<Vec> points;
    const int p = 1001, q = 500;
    for (int k = 0; k < p; ++k) {
        const double a = 2 * std::numbers::pi * (k * q % p) / p;
        points.push_back({100000 * std::cos(a), 100000 * std::sin(a)});
    }
    const Tracing t = trace(points, {});
    ASSERT_EQ(t.problems.size(), 1u);
    EXPECT_EQ(t.problems[0].kind, ProblemKind::TooManyCrossings);
    EXPECT_EQ(t.problems[0].reason, "more than 100000 crossings");
}

TEST(Thin, KeepsCornersAndDropsWobble) {
    // A wobbly L: along x, then up y.
    std::vector<Vec> stroke;
    for (int k = 0; k <= 100; ++k) stroke.push_back({static_cast<double>(k), (k % 2) * 0.5});
    for (int k = 1; k <= 100; ++k) stroke.push_back({100 + (k % 2) * 0.5, static_cast<double>(k)});
    const std::vector<Vec> thinned = thin(stroke, 2.0);
    EXPECT_EQ(thinned.front(), stroke.front());
    EXPECT_EQ(thinned.back(), stroke.back());
    EXPECT_LE(thinned.size(), 4u);
    EXPECT_TRUE(std::any_of(thinned.begin(), thinned.end(),
                            [](Vec v) { return std::abs(v.x - 100) <= 1 && std::abs(v.y) <= 1; }));
    // Every point of the stroke lies within the tolerance of the result.
    for (const Vec p : stroke) {
        double best = 1e9;
        for (size_t k = 0; k + 1 < thinned.size(); ++k) {
            const Vec a = thinned[k], b = thinned[k + 1];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
            best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }
        EXPECT_LE(best, 2.0 + 1e-9);
    }
    // A tight tolerance keeps every wobble.
    EXPECT_EQ(thin(stroke, 0.1).size(), stroke.size());
    EXPECT_EQ(thin({{0, 0}, {1, 1}}, 5).size(), 2u);
}

}  // namespace
}  // namespace cw::tracing
