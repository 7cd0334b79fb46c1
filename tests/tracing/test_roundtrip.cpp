// Figures drawn by the drawing module, traced as a polyline with the weave of
// their sequence, written as tracing files and read back by
// `cradlewise-cli trace`: the sequence printed is the figure's own, up to
// the numbering of the crossings.
#include "drawing/drawing.h"
#include "tests/drawing/figures.h"
#include "tests/tracing/run_cli.h"
#include "tracing/tracing_file.h"
#include "ui/catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace cw::tracing {
namespace {

using drawing::testing::joinedFigure;
using drawing::testing::parseTerms;

// Crossings renumbered 1, 2, ... in the order met.
std::vector<int> renumbered(const std::vector<int>& terms) {
    std::map<int, int> rename;
    std::vector<int> out;
    for (const int t : terms) {
        const int label = rename.emplace(std::abs(t), static_cast<int>(rename.size()) + 1).first->second;
        out.push_back(t > 0 ? label : -label);
    }
    return out;
}

// The figure's curve as a closed polyline: the pieces' inner points, and at
// each crossing a short straight segment through it along the incoming
// direction, so that each crossing is a proper crossing of two segments.
// `segmentOfTerm[k]` is the segment through the crossing of term k.
TracingFile tracingOf(const drawing::Drawing& d, const std::vector<int>& terms) {
    const auto& pieces = d.pieces;
    const size_t m = pieces.size();
    auto dist = [](drawing::Point a, drawing::Point b) { return std::hypot(a.x - b.x, a.y - b.y); };
    // The half length of the segment through a crossing: well inside the
    // nearest points of both strands through it.
    double shortest = 1e300;
    for (const auto& piece : pieces)
        for (size_t k = 0; k + 1 < piece.points.size(); ++k)
            shortest = std::min(shortest, dist(piece.points[k], piece.points[k + 1]));
    const double eps = 0.2 * shortest;
    // Fit the figure into 0..200000 to use the grid's precision.
    const double scale = 200000 / std::max({d.maxX - d.minX, d.maxY - d.minY, 1e-9});
    auto place = [&](double x, double y) { return Vec{(x - d.minX) * scale, (y - d.minY) * scale}; };

    TracingFile file;
    std::vector<int> segmentOfTerm(m);
    for (size_t k = 0; k < m; ++k) {
        const auto& piece = pieces[k];
        const auto& before = pieces[(k + m - 1) % m].points;
        const drawing::Point c = piece.points.front();
        const drawing::Point from = before[before.size() - 2];
        const double len = dist(c, from);
        const double ux = (c.x - from.x) / len, uy = (c.y - from.y) / len;
        segmentOfTerm[k] = static_cast<int>(file.points.size());
        file.points.push_back(place(c.x - eps * ux, c.y - eps * uy));
        file.points.push_back(place(c.x + eps * ux, c.y + eps * uy));
        for (size_t p = 1; p + 1 < piece.points.size(); ++p) file.points.push_back(place(piece.points[p].x, piece.points[p].y));
    }
    std::map<int, int> overSegment, underSegment;
    for (size_t k = 0; k < m; ++k) (terms[k] > 0 ? overSegment : underSegment)[std::abs(terms[k])] = segmentOfTerm[k];
    for (const auto& [label, over] : overSegment) {
        const int under = underSegment.at(label);
        file.over.push_back({std::min(over, under), std::max(over, under), over});
    }
    return file;
}

void roundTrip(const std::vector<int>& terms, const std::string& name) {
    const drawing::Drawing d = drawing::layout(terms);
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.pieces.size(), terms.size());
    const TracingFile file = tracingOf(d, terms);
    const auto path = std::filesystem::temp_directory_path() / ("cradlewise_roundtrip_" + name + ".json");
    std::string error;
    ASSERT_TRUE(writeTracing(path.string(), file, error)) << error;
    const testing::CliRun run = testing::runCli({"trace", path.string()});
    std::filesystem::remove(path);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.err, "");
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.out.find('?'), std::string::npos);
    const std::vector<int> back = parseTerms(run.out);
    EXPECT_EQ(back.size(), terms.size());
    EXPECT_EQ(back, renumbered(terms));
}

class Samples : public ::testing::TestWithParam<int> {};

TEST_P(Samples, ReadBackThroughTheCommandLine) {
    roundTrip(parseTerms(kSampleCatalogue[static_cast<size_t>(GetParam())].sequence),
              "sample" + std::to_string(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(AllSamples, Samples, ::testing::Range(0, 12));

struct Generated {
    const char* name;
    bool curve;
    int crossings;
    unsigned seed;
};

class Large : public ::testing::TestWithParam<Generated> {};

TEST_P(Large, ReadBackThroughTheCommandLine) {
    const Generated g = GetParam();
    std::vector<std::vector<int>> parts;
    for (const auto& s : kSampleCatalogue) parts.push_back(parseTerms(s.sequence));
    const std::vector<int> terms =
        g.curve ? drawing::testing::randomCurve(g.crossings, g.seed) : joinedFigure(parts, g.crossings, g.seed);
    ASSERT_GE(terms.size(), 2u * static_cast<size_t>(g.crossings) - 10);
    roundTrip(terms, g.name);
}
INSTANTIATE_TEST_SUITE_P(Figures, Large,
                         ::testing::Values(Generated{"curve100", true, 100, 1}, Generated{"joined100", false, 100, 2},
                                           Generated{"curve200", true, 200, 1}, Generated{"joined200", false, 200, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cw::tracing
