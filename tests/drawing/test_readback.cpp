// Reads each drawing back from its pieces and gaps alone and compares the
// sequence so recovered with the one drawn.
#include "core/sequence.h"
#include "drawing/drawing.h"
#include "tests/drawing/readback_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>

namespace cw::drawing {
namespace {

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
double norm(Point a) { return std::hypot(a.x, a.y); }
Point unit(Point a) { return {a.x / norm(a), a.y / norm(a)}; }
bool same(Point a, Point b) { return norm(sub(a, b)) < 1e-9; }

// The sequence in a form that does not depend on where it starts or on the
// labels: the least, over all starting points, of the sequence relabelled
// 1, 2, ... in order of first occurrence (nothing when it is not a sequence).
std::vector<int> canonical(const std::vector<int>& terms) {
    std::vector<int> best;
    for (size_t r = 0; r < terms.size(); ++r) {
        std::vector<int> rotated(terms.begin() + static_cast<std::ptrdiff_t>(r), terms.end());
        rotated.insert(rotated.end(), terms.begin(), terms.begin() + static_cast<std::ptrdiff_t>(r));
        const SequenceCheck checked = Sequence::check(rotated, {.maxTerms = 0, .evenGaps = false});
        if (!checked.ok()) return {};
        const std::vector<int>& seq = checked.sequence->gaussCode();
        if (best.empty() || seq < best) best = seq;
    }
    return best;
}

bool segmentsCross(Point a, Point b, Point c, Point d) {
    const double d1 = cross(sub(b, a), sub(c, a)), d2 = cross(sub(b, a), sub(d, a));
    const double d3 = cross(sub(d, c), sub(a, c)), d4 = cross(sub(d, c), sub(b, c));
    return d1 * d2 < 0 && d3 * d4 < 0;
}

// Follows the string through the pieces (given in any order): at each end
// the strand goes on along the piece leaving nearest to straight ahead, and
// passes under where a gap lies along it.
std::vector<int> readBack(const Drawing& d, std::vector<Piece> pieces) {
    std::mt19937 rng(7);
    std::shuffle(pieces.begin(), pieces.end(), rng);
    const size_t m = pieces.size();
    std::vector<Point> points;  // the distinct crossing points
    auto idOf = [&](Point p) {
        for (size_t k = 0; k < points.size(); ++k)
            if (same(points[k], p)) return static_cast<int>(k);
        points.push_back(p);
        return static_cast<int>(points.size()) - 1;
    };
    std::vector<bool> used(m, false);
    std::vector<int> seq;
    size_t cur = 0;
    for (size_t step = 0; step < m; ++step) {
        EXPECT_FALSE(used[cur]) << "a piece is followed twice";
        used[cur] = true;
        const auto& pts = pieces[cur].points;
        const Point end = pts.back();
        const Point inDir = unit(sub(end, pts[pts.size() - 2]));
        // The two pieces leaving this point.
        std::vector<size_t> leaving, arriving;
        for (size_t k = 0; k < m; ++k) {
            if (same(pieces[k].points.front(), end)) leaving.push_back(k);
            if (same(pieces[k].points.back(), end)) arriving.push_back(k);
        }
        EXPECT_EQ(leaving.size(), 2u);
        EXPECT_EQ(arriving.size(), 2u);
        if (leaving.size() != 2 || arriving.size() != 2) return {};
        auto outDir = [&](size_t k) { return unit(sub(pieces[k].points[1], pieces[k].points[0])); };
        auto straightness = [&](size_t k) { return inDir.x * outDir(k).x + inDir.y * outDir(k).y; };
        const size_t go = straightness(leaving[0]) > straightness(leaving[1]) ? leaving[0] : leaving[1];
        const size_t other = go == leaving[0] ? leaving[1] : leaving[0];
        const size_t otherIn = arriving[0] == cur ? arriving[1] : arriving[0];
        // The strands cross rather than touch: the other strand's two ends lie
        // on either side of this one.
        const auto& op = pieces[otherIn].points;
        const Point otherBack = unit(sub(op[op.size() - 2], end));
        const Point mine = unit(sub(pieces[go].points[1], pts[pts.size() - 2]));
        EXPECT_LT(cross(mine, outDir(other)) * cross(mine, otherBack), 0)
            << "strands touch without crossing at " << end.x << "," << end.y;
        if (::testing::Test::HasFailure()) return {};
        // Under where a gap at this point runs along the strand.
        int under = -1;
        for (const Gap& g : d.gaps) {
            if (!same(g.centre, end)) continue;
            EXPECT_GT(g.halfLength, 0);
            const double mineAlong = std::abs(mine.x * g.direction.x + mine.y * g.direction.y);
            const Point otherLine = unit(sub(outDir(other), otherBack));
            const double otherAlong = std::abs(otherLine.x * g.direction.x + otherLine.y * g.direction.y);
            EXPECT_NE(mineAlong > 0.95, otherAlong > 0.95) << "the gap does not run along exactly one strand: "
                                                            << mineAlong << " and " << otherAlong << " at " << end.x << "," << end.y;
            under = mineAlong > 0.95 ? 1 : 0;
        }
        EXPECT_GE(under, 0) << "no gap at a crossing";
        const int id = idOf(end) + 1;
        seq.push_back(under == 1 ? -id : id);
        cur = go;
    }
    EXPECT_EQ(cur, 0u) << "the string does not close up after every piece";
    // Reorder so the term read at the end of the first piece comes last.
    return seq;
}

// No two pieces meet except at their ends, nor does a piece meet itself.
int strayMeetings(const std::vector<Piece>& pieces) {
    int count = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = i; j < pieces.size(); ++j) {
            const auto& a = pieces[i].points;
            const auto& b = pieces[j].points;
            for (size_t s = 0; s + 1 < a.size(); ++s)
                for (size_t t = i == j ? s + 2 : 0; t + 1 < b.size(); ++t)
                    if (segmentsCross(a[s], a[s + 1], b[t], b[t + 1])) ++count;
        }
    return count;
}

void checkDrawing(const std::vector<int>& terms) {
    const Drawing d = layout(terms);
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.pieces.size(), terms.size());
    ASSERT_EQ(d.gaps.size(), terms.size() / 2);
    EXPECT_EQ(strayMeetings(d.pieces), 0);
    const std::vector<int> back = readBack(d, d.pieces);
    EXPECT_EQ(canonical(back), canonical(terms));
    // The drawn handedness of each crossing is the one inferred.
    for (const Crossing& c : d.crossings) {
        int over = -1, under = -1;
        for (size_t i = 0; i < terms.size(); ++i) {
            if (terms[i] == c.label) over = static_cast<int>(i);
            if (terms[i] == -c.label) under = static_cast<int>(i);
        }
        ASSERT_GE(over, 0);
        ASSERT_GE(under, 0);
        auto dir = [&](int i) { return sub(d.pieces[i].points[1], c.at); };
        EXPECT_EQ(cross(dir(over), dir(under)) > 0 ? 1 : -1, c.handedness) << "crossing " << c.label;
    }
}

// Every figure of the list (readback_figures.h), by name.
class ReadBack : public ::testing::TestWithParam<testing::NamedFigure> {};

TEST_P(ReadBack, AsDrawn) {
    const testing::NamedFigure& figure = GetParam();
    ASSERT_GE(figure.terms.size(), figure.leastTerms);
    checkDrawing(figure.terms);
}
INSTANTIATE_TEST_SUITE_P(Figures, ReadBack, ::testing::ValuesIn(testing::readBackFigures()),
                         [](const auto& info) { return info.param.name; });

TEST(Layout, EmptySequenceIsAPlainLoop) {
    const Drawing d = layout({});
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.plainLoop);
    ASSERT_EQ(d.pieces.size(), 1u);
    EXPECT_TRUE(same(d.pieces[0].points.front(), d.pieces[0].points.back()));
    EXPECT_TRUE(d.crossings.empty());
}

TEST(Layout, NonPlaneSequenceIsRefused) {
    // Every label has an even number of terms between its occurrences, yet no
    // plane drawing has this sequence.
    const Drawing d = layout({1, -2, 3, -4, 5, -3, 4, -1, 2, -5});
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, kNotPlane);
    // Nor this one, whose reading the crossing-code reader itself refuses.
    const Drawing e = layout({1, 2, 3, -1, 4, -5, -2, -4, 5, -3});
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.error, kNotPlane);
}

}  // namespace
}  // namespace cw::drawing
