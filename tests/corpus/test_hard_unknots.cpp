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

const std::vector<Sequence>& corpus() {
    static const std::vector<Sequence> made = cw::corpus::make(cw::corpus::Kind::GordianUnknot200, kCount, kSeed);
    return made;
}

Sequence parse(const std::string& text) {
    Sequence s;
    std::istringstream in(text);
    for (int t = 0; in >> t;) s.push_back(t);
    return s;
}

TEST(GordianUnknots, AreMadeAgainTheSameFromTheSeed) {
    EXPECT_EQ(cw::corpus::make(cw::corpus::Kind::GordianUnknot200, kCount, kSeed), corpus());
    EXPECT_NE(cw::corpus::make(cw::corpus::Kind::GordianUnknot200, 2, kSeed + 1)[0], corpus()[0]);
}

TEST(GordianUnknots, PassCheckInputWithAbout200CrossingsAndAreStuck) {
    int unravelled = 0;
    for (const Sequence& s : corpus()) {
        const std::string text = cw::corpus::text(s);
        SCOPED_TRACE(text);
        const int crossings = static_cast<int>(s.size()) / 2;
        EXPECT_GE(crossings, 190);
        EXPECT_LE(crossings, 210);
        EXPECT_TRUE(cw::corpus::monotoneStuck(s));

        cw::PlainModel win;
        cw::FigureState st;
        st.TraceMode = "no";
        win.setText(cw::Control::Inputpanel, text);
        cw::Button1Click(st, win);
        ASSERT_EQ(st.CSlen, 2 * crossings);
        EXPECT_EQ(win.text(cw::Control::Label8), "");
        EXPECT_EQ(parse(win.text(cw::Control::SeqMemo)), s);

        cw::Button2Click(st, win);
        unravelled += st.CSlen == 0;
        if (st.CSlen != 0) {
            EXPECT_EQ(win.text(cw::Control::Label8), cw::kTryWeaveMessage);
        }
    }
    // The analysis moves never add crossings, so none of these can unravel.
    EXPECT_EQ(unravelled, 0);
}

TEST(GordianUnknots, AFewWholeFiguresAreUnknotsByTheVerdict) {
    for (int k = 0; k < 3; ++k) {
        const Verdict v = cw::topology::decide(corpus()[static_cast<std::size_t>(k)], 20000ms);
        EXPECT_EQ(v.kind, Verdict::Unknot) << k << ": " << v.method;
    }
}

// The pieces are unknots by the continued fraction of their plat word; the
// verdict engine agrees on pieces and tells apart the words the fraction
// calls knotted.
TEST(GordianUnknots, PiecesAreUnknotsAndTheFractionSeparatesKnots) {
    for (std::uint32_t seed = 0; seed < 12; ++seed) {
        const Sequence piece = cw::corpus::stuckUnknotPiece(seed, 18);
        SCOPED_TRACE(cw::corpus::text(piece));
        EXPECT_TRUE(cw::corpus::monotoneStuck(piece));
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

TEST(MonotoneStuck, FindsEveryMoveThatKeepsOrLowersCrossings) {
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
