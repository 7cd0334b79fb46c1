// The finder end to end on rendered pictures: photographs, where it must
// find the closed string and read the figure's shape, and book drawings,
// where it must read the weave of every crossing from the gaps as well.
// What it proposes must read back through tracing/ (as the Trace window and
// `cradlewise-cli trace` read it) to the figure drawn.
#include "tests/vision/render.h"
#include "tracing/tracing_edit.h"
#include "tracing/tracing_file.h"
#include "vision/autotrace.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace cw::vision {
namespace {

using render::Generator;
using render::Kind;

struct EndToEndCase {
    const char* name;
    int sample;           // >= 0: that sample figure
    Generator generator;  // otherwise a generated one
    int crossings;
    int size;             // the first of render::kPictureSizes tried
    unsigned seed;
};

const EndToEndCase kCases[] = {
    {"sample0", 0, Generator::Curve, 0, 0, 1},      {"sample2", 2, Generator::Curve, 0, 1, 2},
    {"sample1", 1, Generator::Curve, 0, 0, 3},      {"curve8", -1, Generator::Curve, 8, 0, 4},
    {"scrambled14", -1, Generator::Scrambled, 14, 0, 5}, {"joined22", -1, Generator::Joined, 22, 1, 6},
    {"curve30", -1, Generator::Curve, 30, 1, 7},    {"joined38", -1, Generator::Joined, 38, 2, 8},
};

struct PictureCase {
    EndToEndCase figure;
    Kind kind;
};

std::vector<PictureCase> cases() {
    std::vector<PictureCase> out;
    for (const EndToEndCase& c : kCases)
        for (Kind k : {Kind::Photo, Kind::Drawing}) out.push_back({c, k});
    return out;
}

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.figure.name << " " << render::kindName(c.kind); }

class EndToEnd : public ::testing::TestWithParam<PictureCase> {};

TEST_P(EndToEnd, FindsTheFigure) {
    const EndToEndCase c = GetParam().figure;
    const Kind kind = GetParam().kind;
    std::vector<int> terms;
    if (c.sample >= 0) {
        terms = render::sampleFigure(c.sample).terms;
    } else {
        const auto f = render::generatedFigure(c.generator, c.crossings, 40, c.seed);
        ASSERT_TRUE(f) << "no figure generated";
        terms = f->terms;
    }
    const std::vector<std::pair<int, int>> sizes(std::begin(render::kPictureSizes) + c.size,
                                                 std::end(render::kPictureSizes));
    const auto options = render::legibleOptions(terms, kind, c.seed, sizes);
    ASSERT_TRUE(options) << "the figure cannot be drawn legibly";
    const render::Rendered r = render::renderFigure(terms, *options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.legible);

    const AutotraceResult result = autotrace(r.picture);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.message.empty());
    std::string troubles;
    for (const Trouble& t : result.troubles)
        troubles += "\n  at " + std::to_string(t.x) + ", " + std::to_string(t.y) + ": " + t.reason;
    ASSERT_TRUE(result.found) << result.message << troubles;
    EXPECT_TRUE(result.troubles.empty());

    const tracing::TraceState& proposal = result.proposal;
    ASSERT_TRUE(proposal.closed);
    for (const tracing::Vec& p : proposal.points) {
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.x, r.picture.width);
        EXPECT_LE(p.y, r.picture.height);
    }
    // Read back as the Trace window reads it ...
    const tracing::Tracing t = tracing::traceOf(proposal);
    ASSERT_TRUE(t.problems.empty()) << t.problems.front().reason;
    EXPECT_FALSE(tracing::checkOver(t, proposal.over));
    // ... and as its file is read by the command line.
    const tracing::Outcome file = tracing::traceFile({"", proposal.points, proposal.over});
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_EQ(file.sequence, t.sequence());
    EXPECT_EQ(static_cast<int>(t.crossings.size()), static_cast<int>(terms.size() / 2));

    if (kind == Kind::Photo) {
        // Nothing can be seen of the weave: every crossing is marked not known.
        EXPECT_EQ(t.unknownCount(), static_cast<int>(t.crossings.size())) << file.sequence;
        EXPECT_EQ(render::shapeCodeOf(file.sequence), r.truth.shape) << file.sequence;
    } else {
        EXPECT_TRUE(t.allKnown()) << file.sequence;
        EXPECT_EQ(render::designCodeOf(file.sequence), r.truth.design) << file.sequence;
    }
}

std::string caseName(const ::testing::TestParamInfo<PictureCase>& info) {
    return std::string(info.param.figure.name) + "_" + render::kindName(info.param.kind);
}

INSTANTIATE_TEST_SUITE_P(Pictures, EndToEnd, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace cw::vision
