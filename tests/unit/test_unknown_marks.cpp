// Marking crossings of the stored figure not known, for the look-alikes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/figure_state.h"
#include "core/plain_model.h"
#include "ui/catalogue.h"
#include "ui/lom01.h"
#include "ui/unknown_marks.h"

namespace {

// One entry for the crossings to mark and what MarkUnknownCrossings must return for it: the marked
// sequence, or an empty sequence together with the exact refusal text.
struct MarkCase {
    const char* entry;
    const char* sequence;  // empty: refused with `problem`
    const char* problem;
};

// The stored figure is "1 -2 3 -1 2 -3". An empty or blank entry marks every crossing. A typed
// list marks only the labels named, at both of their terms, so "2" gives "1 ?2 3 -1 ?2 -3 ".
// Repeats such as " 3  1 3" are accepted. A marked term loses its sign to "?", while unmarked
// terms keep theirs. Label 0, labels above 3 and a number too long for an int are refused by name.
// A sign, a letter or a lone "+" is refused as not a number list.
TEST(MarkUnknownCrossings, MarksTheTypedCrossingsOrAll) {
    cw::PlainModel win;
    cw::TLOM01 lom(win);
    lom.FormCreate();
    win.setText(cw::Control::Inputpanel, "1 -2 3 -1 2 -3");
    lom.Button1Click();
    const MarkCase cases[] = {
        {"", "?1 ?2 ?3 ?1 ?2 ?3 ", ""},
        {"   ", "?1 ?2 ?3 ?1 ?2 ?3 ", ""},
        {"2", "1 ?2 3 -1 ?2 -3 ", ""},
        {" 3  1 3", "?1 -2 ?3 ?1 2 ?3 ", ""},
        {"4", "", "Crossing 4 is not in the stored sequence."},
        {"0", "", "Crossing 0 is not in the stored sequence."},
        {"99999999999", "", "Crossing 99999999999 is not in the stored sequence."},
        {"-2", "", "Type the crossings to mark not known as numbers separated by spaces."},
        {"2a", "", "Type the crossings to mark not known as numbers separated by spaces."},
        {"+", "", "Type the crossings to mark not known as numbers separated by spaces."},
    };
    for (const MarkCase& c : cases) {
        const cw::UnknownMarks m = cw::MarkUnknownCrossings(lom.state(), c.entry);
        EXPECT_EQ(m.sequence, c.sequence) << c.entry;
        EXPECT_EQ(m.problem, c.problem) << c.entry;
    }
}

// The state has not been checked yet, so even the empty entry, which would otherwise mean "all",
// is refused.
TEST(MarkUnknownCrossings, RefusesWithoutAFigureOrBeyondTheLimit) {
    cw::PlainModel win;
    cw::TLOM01 lom(win);
    lom.FormCreate();
    EXPECT_EQ(cw::MarkUnknownCrossings(lom.state(), "").problem, "No figure stored: press Check Input first.");

    // Jacob's Ladder has 27 crossings: all of them is too many, 24 is not.
    win.setText(cw::Control::Inputpanel, std::string(cw::kSampleCatalogue[5].sequence));
    lom.Button1Click();
    ASSERT_GT(lom.state().CSlen, 0);
    EXPECT_EQ(cw::MarkUnknownCrossings(lom.state(), "").problem,
              "At most 24 crossings can be marked not known; the figure has 27: type the ones to mark in the "
              "Weave Entry box.");
    // Labels 1 to 24 are exactly at the limit, so the entry is accepted and both terms of each
    // label are marked: 2 × 24 = 48 question marks.
    std::string entry;
    for (int label = 1; label <= 24; ++label) entry += std::to_string(label) + " ";
    const cw::UnknownMarks m = cw::MarkUnknownCrossings(lom.state(), entry);
    EXPECT_EQ(m.problem, "");
    EXPECT_EQ(std::count(m.sequence.begin(), m.sequence.end(), '?'), 48);
}

}  // namespace
