// The test pictures themselves: made again alike from one seed, of the size
// and kind asked, their truth the figure's codes, their middle line tracing
// back to the figure, a gap in the under strand at each crossing of a
// drawing, and the codes of traced sequences.
#include "core/design_code.h"
#include "tests/vision/render.h"
#include "tracing/tracing_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace cw::vision::render {
namespace {

// Checks the picture renderer from the outside: each FigureCase becomes terms through termsOf,
// goes through renderFigure, and the Rendered result is compared against the figure's own codes
// from figureCodes. The middle line in the truth is turned back into a tracing with truthState and
// traceOf, so it must read as the sequence drawn. In a drawing, the traced crossings and their
// weaves tell the gap test where on the page to sample pixels. Other tests cover refused input,
// how legibleOptions chooses a size, figureSet's determinism, and the shape and design readers for
// traced sequence text.
struct FigureCase {
    const char* name;
    int sample;           // >= 0: that sample
    Generator generator;  // otherwise generated
    int crossings;
};

// Samples come straight from the list. Generated figures always use at most 40 crossings and seed
// 11, so every test gets the same figure for a case. An empty vector means the generator found
// none.
std::vector<int> termsOf(const FigureCase& c) {
    if (c.sample >= 0) return sampleFigure(c.sample).terms;
    const auto f = generatedFigure(c.generator, c.crossings, 40, 11);
    return f ? f->terms : std::vector<int>{};
}

// Two samples plus one figure from each generator. The number in a generated name is the crossing
// count asked for, which is not necessarily the count produced.
const FigureCase kFigures[] = {
    {"sample0", 0, Generator::Curve, 0},          {"sample2", 2, Generator::Curve, 0},
    {"curve9", -1, Generator::Curve, 9},          {"joined16", -1, Generator::Joined, 16},
    {"scrambled11", -1, Generator::Scrambled, 11},
};

struct RenderCase {
    FigureCase figure;
    Kind kind;
};

// Every figure is paired with both kinds, which gives 10 parameter cases.
std::vector<RenderCase> renderCases() {
    std::vector<RenderCase> out;
    for (const FigureCase& f : kFigures)
        for (Kind k : {Kind::Photo, Kind::Drawing}) out.push_back({f, k});
    return out;
}

class Rendering : public ::testing::TestWithParam<RenderCase> {};

// Seeds 5 and 5 must match exactly in pixels and middle line, while seed 6 must change the pixels.
// This shows that the seed really drives the picture and nothing else does.
TEST_P(Rendering, SameSeedSamePicture) {
    const RenderCase c = GetParam();
    const std::vector<int> terms = termsOf(c.figure);
    ASSERT_FALSE(terms.empty());
    const Rendered a = renderFigure(terms, {c.kind, 640, 480, 5});
    const Rendered b = renderFigure(terms, {c.kind, 640, 480, 5});
    const Rendered other = renderFigure(terms, {c.kind, 640, 480, 6});
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(other.ok) << other.error;
    EXPECT_EQ(a.picture.pixels, b.picture.pixels);
    EXPECT_EQ(a.truth.centre, b.truth.centre);
    EXPECT_NE(a.picture.pixels, other.picture.pixels);
}

TEST_P(Rendering, SizeKindAndTruth) {
    const RenderCase c = GetParam();
    const std::vector<int> terms = termsOf(c.figure);
    const Rendered r = renderFigure(terms, {c.kind, 700, 520, 2});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.picture.width, 700);
    EXPECT_EQ(r.picture.height, 520);
    EXPECT_EQ(r.picture.channels, c.kind == Kind::Photo ? 3 : 1);
    // Pixels are packed with no row padding. A 700 x 520 photo with 3 channels holds 1,092,000
    // bytes; a grey drawing holds 364,000.
    EXPECT_EQ(r.picture.pixels.size(), 700u * 520u * static_cast<size_t>(r.picture.channels));
    const auto codes = figureCodes(terms);
    ASSERT_TRUE(codes);
    EXPECT_EQ(r.truth.terms, terms);
    EXPECT_EQ(r.truth.shape, codes->shape);
    EXPECT_EQ(r.truth.design, codes->design);
    EXPECT_EQ(r.expectedCode(), c.kind == Kind::Photo ? codes->shape : codes->design);
    // Every middle-line point must lie inside the picture, with the right and bottom edges
    // inclusive.
    for (const tracing::Vec& p : r.truth.centre) {
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.x, 700);
        EXPECT_LE(p.y, 520);
    }
    EXPECT_GT(r.truth.strandWidth, 0);
    EXPECT_GT(r.truth.clearance, 0);
}

// The middle line given as truth is the figure: traced with its weaves it
// reads back as the sequence drawn, up to where it starts and the labels.
TEST_P(Rendering, MiddleLineTracesToTheFigure) {
    const RenderCase c = GetParam();
    const std::vector<int> terms = termsOf(c.figure);
    const Rendered r = renderFigure(terms, {c.kind, 900, 700, 3});
    ASSERT_TRUE(r.ok) << r.error;
    const tracing::TraceState state = truthState(r.truth, true);
    const tracing::Tracing t = tracing::traceOf(state);
    ASSERT_TRUE(t.problems.empty()) << t.problems.front().reason;
    // Each crossing is passed twice, so a faithful tracing has one pass per term.
    ASSERT_EQ(t.passes.size(), terms.size());
    EXPECT_TRUE(t.allKnown());
    EXPECT_EQ(designCodeOf(t.sequence()), r.truth.design);
    // Without the weaves only the shape is known.
    const tracing::Tracing bare = tracing::traceOf(truthState(r.truth, false));
    // Without weaves no crossing is known: a figure with 10 terms has 5 unknown crossings.
    EXPECT_EQ(bare.unknownCount(), static_cast<int>(terms.size() / 2));
    EXPECT_EQ(shapeCodeOf(bare.sequence()), r.truth.shape);
    // designCodeOf gives nothing once any crossing is not known.
    EXPECT_FALSE(designCodeOf(bare.sequence()));
}

std::string caseName(const ::testing::TestParamInfo<RenderCase>& info) {
    return std::string(info.param.figure.name) + "_" + kindName(info.param.kind);
}

INSTANTIATE_TEST_SUITE_P(Figures, Rendering, ::testing::ValuesIn(renderCases()), caseName);

// In a legible drawing the under strand is cut at each crossing and the
// over strand runs through: along the under strand, just beyond the over
// strand's ink (further the more slanted the crossing), lies paper; along
// the over strand, ink.
TEST(RenderDrawing, GapInTheUnderStrandOnly) {
    for (const FigureCase& f : kFigures) {
        SCOPED_TRACE(f.name);
        // Tries 1000 x 800 first and then the largest size, so crowded figures still get a legible
        // drawing.
        const auto options = legibleOptions(termsOf(f), Kind::Drawing, 4, {{1000, 800}, {1632, 1224}});
        ASSERT_TRUE(options);
        const Rendered r = renderFigure(termsOf(f), *options);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_TRUE(r.legible);
        const tracing::TraceState state = truthState(r.truth, true);
        const tracing::Tracing t = tracing::traceOf(state);
        ASSERT_TRUE(t.problems.empty());
        // Reads one byte per pixel, row-major, which works because drawings are grey. The floor
        // selects the pixel that contains the point.
        auto grey = [&](double x, double y) {
            const int c = static_cast<int>(std::floor(x)), row = static_cast<int>(std::floor(y));
            return static_cast<int>(r.picture.pixels[static_cast<size_t>(row) * static_cast<size_t>(r.picture.width) +
                                                     static_cast<size_t>(c)]);
        };
        const int n = static_cast<int>(state.points.size());
        int checked = 0;
        for (const tracing::Crossing& x : t.crossings) {
            const bool firstOver = x.weave == tracing::Weave::FirstOver;
            // x.first and x.second are used as indices of segments in state.points, which is why
            // direction can look up their end points.
            const int over = firstOver ? x.first : x.second, under = firstOver ? x.second : x.first;
            auto direction = [&](int segment) {
                const tracing::Vec a = state.points[static_cast<size_t>(segment)];
                const tracing::Vec b = state.points[static_cast<size_t>((segment + 1) % n)];
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                // Gives a unit vector along the segment from its start point to the next point,
                // wrapping past the last point because the line is closed.
                return tracing::Vec{(b.x - a.x) / len, (b.y - a.y) / len};
            };
            auto along = [&](int segment, double d, int side) {
                const tracing::Vec u = direction(segment);
                return grey(x.at.x + side * d * u.x, x.at.y + side * d * u.y);
            };
            const tracing::Vec u = direction(under), o = direction(over);
            // The cross product of the two unit vectors has the magnitude of the sine of the
            // crossing angle: 1 when the strands are perpendicular, smaller when the crossing is
            // slanted.
            const double sine = std::abs(u.x * o.y - u.y * o.x);
            const double width = r.truth.strandWidth;
            // Two pixels beyond the over strand's smoothed edge.
            const double beyondOver = (width / 2 + 1.5) / sine + 2;
            for (int side : {-1, 1}) {
                EXPECT_GT(along(under, beyondOver, side), 150) << "no gap at crossing " << x.label;
                // At one width plus 1.5 along the over strand the sample must still be ink (below
                // 150), so the over strand is unbroken through the crossing.
                EXPECT_LT(along(over, width + 1.5, side), 150) << "over strand broken at crossing " << x.label;
            }
            ++checked;
        }
        // Confirms that every crossing was traced and checked, one for each pair of terms.
        EXPECT_EQ(checked, static_cast<int>(r.truth.terms.size() / 2));
    }
}

TEST(RenderFigure, RefusesWhatItCannotDraw) {
    const std::vector<int> trefoil = sampleFigure(0).terms;
    struct Case {
        const char* name;
        std::vector<int> terms;
        int width, height;
    } cases[] = {
        {"too small", trefoil, 63, 400},
        {"too large", trefoil, 400, 8001},
        {"not paired", {1, 2, -1}, 400, 300},
        {"not plane", {1, 2, -1, -2}, 400, 300},
    };
    // Each case must fail with a reason and no pixels. 63 is one under the smallest allowed side
    // and 8001 one over the largest. {1, 2, -1} leaves 2 unpaired, and {1, 2, -1, -2} is paired
    // but not a plane figure.
    for (const Case& c : cases) {
        const Rendered r = renderFigure(c.terms, {Kind::Photo, c.width, c.height, 1});
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
        EXPECT_TRUE(r.picture.pixels.empty()) << c.name;
    }
}

TEST(RenderFigure, LegibleOptionsPicksTheFirstSizeThatReads) {
    const std::vector<int> terms = sampleFigure(1).terms;  // 17 crossings
    // 120 x 90 is too crowded for 17 crossings, so 1024 x 768 must be chosen even though 1632 x
    // 1224 would also read.
    const std::vector<std::pair<int, int>> sizes = {{120, 90}, {1024, 768}, {1632, 1224}};
    const auto options = legibleOptions(terms, Kind::Photo, 3, sizes);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->width, 1024);
    EXPECT_EQ(options->height, 768);
    EXPECT_TRUE(renderFigure(terms, *options).legible);
    EXPECT_FALSE(renderFigure(terms, {Kind::Photo, 120, 90, 3}).legible);
    // When no size in the list is legible, the result is nothing rather than the last size tried.
    EXPECT_FALSE(legibleOptions(terms, Kind::Photo, 3, {{120, 90}}));
}

TEST(RenderFigure, FigureSetIsDeterministicAndWithinItsBounds) {
    // Up to 20 crossings at two terms each bounds every sequence to 40 terms. The lower bound of 3
    // crossings gives at least 6 terms.
    const std::vector<Figure> a = figureSet(12, 20, 4);
    const std::vector<Figure> b = figureSet(12, 20, 4);
    ASSERT_EQ(a.size(), 12u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].terms, b[k].terms);
        EXPECT_TRUE(isPairedSequence(a[k].terms)) << a[k].name;
        EXPECT_GE(a[k].terms.size(), 6u) << a[k].name;
        EXPECT_LE(a[k].terms.size(), 40u) << a[k].name;
    }
}

TEST(TracedCodes, ReadTheSequenceText) {
    struct Case {
        const char* text;
        std::optional<std::string> shape;
        std::optional<std::string> design;
    } cases[] = {
        {"1 -1", "s1:1.1", figureCodes(std::vector<int>{1, -1})->design},
        {"?1 ?1", "s1:1.1", std::nullopt},
        {"?1 -2 ?1 2", figureCodes(std::vector<int>{1, -2, -1, 2})->shape, std::nullopt},
        {"3 -4 -5 -2 1 -3 4 5 2 -1", figureCodes(sampleFigure(0).terms)->shape,
         figureCodes(sampleFigure(0).terms)->design},
        {"1 1", std::nullopt, std::nullopt},
        {"1 -1 2", std::nullopt, std::nullopt},
        {"1 x", std::nullopt, std::nullopt},
        {"0 -0", std::nullopt, std::nullopt},
    };
    // A text with ?-terms still gives a shape but no design. The last four texts are not sequences
    // of paired terms, so both readers give nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(shapeCodeOf(c.text), c.shape) << c.text;
        EXPECT_EQ(designCodeOf(c.text), c.design) << c.text;
    }
}

}  // namespace
}  // namespace cw::vision::render
