#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "topology/decide.h"
#include "tools/corpus/corpus.h"
#include "tools/corpus/hard_unknots.h"

namespace {

using cw::corpus::PlatWord;
using cw::corpus::Sequence;
using cw::topology::Verdict;
using namespace std::chrono_literals;

constexpr int kCount = 16;
constexpr std::uint32_t kSeed = 2031;

using cw::corpus::Kind;

const std::vector<Sequence>& corpus(Kind kind) {
    static const std::vector<Sequence> gordian = cw::corpus::make(Kind::GordianUnknot200, kCount, kSeed);
    static const std::vector<Sequence> stuck = cw::corpus::make(Kind::StuckUnknot200, kCount, kSeed);
    return kind == Kind::StuckUnknot200 ? stuck : gordian;
}

Sequence parse(const std::string& text) {
    Sequence s;
    std::istringstream in(text);
    for (int t = 0; in >> t;) s.push_back(t);
    return s;
}

class HardUnknots : public ::testing::TestWithParam<Kind> {};

TEST_P(HardUnknots, AreMadeAgainTheSameFromTheSeed) {
    EXPECT_EQ(cw::corpus::make(GetParam(), kCount, kSeed), corpus(GetParam()));
    EXPECT_NE(cw::corpus::make(GetParam(), 1, kSeed + 1)[0], corpus(GetParam())[0]);
}

// Every figure passes Check Input as typed, has about 200 crossings, offers
// no cancellation, and the analysis (whose moves never add crossings)
// leaves it with crossings; the stuck ones offer no move at all, the others
// triangle moves to try.
TEST_P(HardUnknots, PassCheckInputAndTheAnalysisCannotUnravelThem) {
    const bool stuck = GetParam() == Kind::StuckUnknot200;
    for (const Sequence& s : corpus(GetParam())) {
        const std::string text = cw::corpus::text(s);
        SCOPED_TRACE(text);
        const int crossings = static_cast<int>(s.size()) / 2;
        EXPECT_GE(crossings, 190);
        EXPECT_LE(crossings, 210);
        const cw::corpus::MonotoneMoves moves = cw::corpus::monotoneMoves(s);
        EXPECT_FALSE(moves.cancellation);
        EXPECT_EQ(cw::corpus::monotoneStuck(s), stuck);
        if (!stuck) {
            EXPECT_GT(moves.triangles, 0);
        }

        cw::PlainModel win;
        cw::FigureState st;
        st.TraceMode = "no";
        win.setText(cw::Control::Inputpanel, text);
        cw::Button1Click(st, win);
        ASSERT_EQ(st.CSlen, 2 * crossings);
        EXPECT_EQ(win.text(cw::Control::Label8), "");
        EXPECT_EQ(parse(win.text(cw::Control::SeqMemo)), s);

        cw::Button2Click(st, win);
        EXPECT_GT(st.CSlen, 0);
        if (stuck) {
            EXPECT_EQ(st.CSlen, 2 * crossings);
        }
        EXPECT_EQ(win.text(cw::Control::Label8), cw::kTryWeaveMessage);
    }
}

// The verdict engine proves each figure an unknot (its knot group comes out
// infinite cyclic, in about 0.2 s a figure).
TEST_P(HardUnknots, AreUnknotsByTheVerdict) {
    const std::vector<Sequence>& figures = corpus(GetParam());
    for (std::size_t k = 0; k < figures.size(); ++k) {
        const Verdict v = cw::topology::decide(figures[k], 20000ms);
        EXPECT_EQ(v.kind, Verdict::Unknot) << k << ": " << v.method;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpora, HardUnknots, ::testing::Values(Kind::GordianUnknot200, Kind::StuckUnknot200),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(info.param == Kind::StuckUnknot200 ? "Stuck" : "Gordian");
                         });

// The pieces are unknots by the continued fraction of their plat word; the
// verdict engine agrees on pieces of both sorts and tells apart the words
// the fraction calls knotted.
TEST(UnknotPieces, AreUnknotsAndTheFractionSeparatesKnots) {
    for (std::uint32_t seed = 0; seed < 16; ++seed) {
        const bool withTriangles = seed % 2 == 1;
        const Sequence piece = cw::corpus::unknotPiece(seed, 20, withTriangles);
        SCOPED_TRACE(cw::corpus::text(piece));
        EXPECT_LE(piece.size(), 40u);
        EXPECT_EQ(cw::corpus::monotoneStuck(piece), !withTriangles);
        EXPECT_FALSE(cw::corpus::monotoneMoves(piece).cancellation);
        EXPECT_EQ(cw::topology::decide(piece, 10000ms).kind, Verdict::Unknot);
    }
    // Words of three runs, s2^a (s1^b s3^c) s2^d: every one the fraction
    // calls knotted is knotted, every one it calls the unknot is one.
    int unknots = 0, knots = 0;
    for (int a : {-2, 1, 3})
        for (int b : {-2, 0, 1})
            for (int c : {-1, 0, 2})
                for (int d : {-1, 2}) {
                    if (b == 0 && c == 0) continue;
                    PlatWord w;
                    for (int j = 0; j < std::abs(a); ++j) w.push_back(a > 0 ? 2 : -2);
                    for (int j = 0; j < std::abs(b); ++j) w.push_back(b > 0 ? 1 : -1);
                    for (int j = 0; j < std::abs(c); ++j) w.push_back(c > 0 ? 3 : -3);
                    for (int j = 0; j < std::abs(d); ++j) w.push_back(d > 0 ? 2 : -2);
                    const Sequence s = cw::corpus::platClosure(w);
                    if (s.empty()) continue;
                    const bool unknot = cw::corpus::platIsUnknot(w);
                    (unknot ? unknots : knots) += 1;
                    SCOPED_TRACE(cw::corpus::text(s));
                    EXPECT_EQ(cw::topology::decide(s, 10000ms).kind, unknot ? Verdict::Unknot : Verdict::Knotted);
                }
    EXPECT_GT(unknots, 0);
    EXPECT_GT(knots, 0);
}

TEST(PlatClosure, ReadsTheStrandAndRefusesLinks) {
    // s2 alone: one crossing, met first on the way up position 2, under.
    EXPECT_EQ(cw::corpus::platClosure({2}), (Sequence{-1, 1}));
    // s2^3: the trefoil's alternating diagram, read bottom to top first.
    EXPECT_EQ(cw::corpus::platClosure({2, 2, 2}), (Sequence{-3, 2, -1, 3, -2, 1}));
    // s1 twists one cap: the other cap is a second circle.
    EXPECT_TRUE(cw::corpus::platClosure({1}).empty());
    EXPECT_TRUE(cw::corpus::platClosure({2, 2}).empty());
    EXPECT_TRUE(cw::corpus::platClosure({1, 2, 2, 1}).empty());
}

TEST(MonotoneMoves, FindsEveryMoveThatKeepsOrLowersCrossings) {
    struct Case {
        const char* sequence;
        bool stuck;
    };
    const Case cases[] = {
        {"1 -2 3 -1 2 -3", true},           // the trefoil, alternating
        {"1 -1", false},                    // a kink
        {"1 2 -1 -2", false},               // a bigon one strand lifts off
        {"1 -2 3 -1 2 -3 4 -4", false},     // a kink beside a trefoil
        {"1 2 3 -1 -2 -3", false},          // a trefoil with one crossing changed
        {"1 -2 3 -4 2 -1 4 -3", true},      // the figure eight, alternating
    };
    for (const Case& c : cases) EXPECT_EQ(cw::corpus::monotoneStuck(parse(c.sequence)), c.stuck) << c.sequence;
    EXPECT_FALSE(cw::corpus::monotoneStuck({}));
}

}  // namespace
