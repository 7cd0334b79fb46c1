// Whether a figure has a triangle left that a Move 3 could relabel: a
// figure without one is analysed to the end without scanning, so the
// answer "none" must never be given wrongly. Its agreement with the full
// analysis is in test_differential.cpp.
#include <gtest/gtest.h>

#include <string>

#include "core/analysis/analysis.h"
#include "core/analysis/settled.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"

namespace cw {
namespace {

// The figure checked, with its partner table made as the first Rule 2
// pass makes it.
FigureState checkedWithTable(const std::string& input) {
    PlainModel win;
    FigureState st;
    win.setText(Control::Inputpanel, input);
    Button1Click(st, win);
    EXPECT_GT(st.CSlen, 0) << input;
    BuildPartnerTable(st);
    return st;
}

TEST(NoMoveCanApply, ByTheTrianglesOfTheFigure) {
    struct Case {
        const char* input;
        bool none;
        const char* why;
    };
    const Case cases[] = {
        {"1 -2 3 -4 5 -1 2 -3 4 -5", true, "(2,5) torus knot: alternating, faces of two and five sides"},
        {"1 -2 3 -4 5 -6 7 -1 2 -3 4 -5 6 -7", true, "(2,7) torus knot"},
        {"1 4 -2 -1 3 2 -4 -3", false, "a triangle with a strand over both others"},
        {"1 -2 -3 4 2 -1 -4 3", false, "the same triangle's terms in another order"},
        {"1 -2 3 -1 2 -3", false, "six terms: too short to tell"},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::noMoveCanApply(checkedWithTable(c.input)), c.none) << c.why;
}

// The answer leans on every label standing exactly twice and on the
// partner table: where either fails it must not say "none".
TEST(NoMoveCanApply, NotWithoutItsTableOrWithALabelStandingFourTimes) {
    const std::string torus = "1 -2 3 -4 5 -1 2 -3 4 -5";
    FigureState st = checkedWithTable(torus);
    ASSERT_TRUE(detail::noMoveCanApply(st));

    FigureState noTable = st;
    noTable.PartnerPos.fill(0);
    EXPECT_FALSE(detail::noMoveCanApply(noTable));

    FigureState beyond = st;
    beyond.PartnerPos[3] = beyond.CSlen;
    EXPECT_FALSE(detail::noMoveCanApply(beyond));

    // Label 5 renamed 3: the pairs still hold opposite terms, but 3 stands
    // four times.
    FigureState twice = st;
    for (std::int32_t p = 0; p < twice.CSlen; ++p) {
        auto& t = twice.Terms[static_cast<std::size_t>(p)];
        if (t == 5 || t == -5) t = t > 0 ? 3 : -3;
    }
    EXPECT_FALSE(detail::noMoveCanApply(twice));
}

}  // namespace
}  // namespace cw
