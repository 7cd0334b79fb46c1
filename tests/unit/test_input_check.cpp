// Check Input: parsing, validation and storing of a typed sequence.
#include <gtest/gtest.h>

#include <string>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "core/weave_change.h"

namespace cw {
namespace {

// Every refusal message starts with this prefix, two spaces included, and the table compares
// Label8 text exactly, so any change to its spacing breaks every refusal case.
const std::string kInv = "SEQUENCE INVALID:  ";
// The table gives this message for an odd count such as 1 -1 2, and also where reading stops at
// the very first character: a leading letter, plus sign, line break or only spaces.
const std::string kEvenMsg = kInv + "number of terms should be even; no alphabetic or Enter should be present";
// Only the truly empty text gets this prompt; three spaces already count as typed and get
// kEvenMsg.
const std::string kEnter = "ENTER SEQUENCE:  text will wrap automatically; don't press 'Enter' at the end of a line";

// check() puts the text in the input panel and runs the Check Input handler; the state lives as
// long as the fixture, so a second check sees what the first one left.
struct Fixture {
    PlainModel win;
    FigureState st;
    void check(const std::string& input) {
        win.setText(Control::Inputpanel, input);
        Button1Click(st, win);
    }
};

struct Case {
    const char* name;
    std::string input;
    std::string message;  // empty: accepted
    std::string seq;      // SeqMemo after the check
};

// For 200 labels this gives 400 terms with a trailing space, the exact form SeqMemo shows, so one
// call serves as both input and expected sequence.
std::string repeatPairs(int labels, bool extra) {
    // 1 -1 2 -2 ... : every label side by side, always valid.
    std::string s;
    for (int l = 1; l <= labels; ++l) s += std::to_string(l) + " -" + std::to_string(l) + " ";
    // The appended 7 is the 401st term and also a third 7, yet the table expects the
    // crossing-count refusal, so the length limit is reported first.
    if (extra) s += "7";
    return s;
}

// A failing parameter is printed by its name alone, not as the whole struct with its long input.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CheckInputTable : public ::testing::TestWithParam<Case> {};

// Label8 is painted blue beforehand so the test can tell whether the check touched the colour: a
// refusal turns it red, an acceptance leaves it.
TEST_P(CheckInputTable, MessageAndSequence) {
    const Case& c = GetParam();
    Fixture f;
    f.win.setLabel8Color(kBlue);
    f.check(c.input);
    EXPECT_EQ(f.win.text(Control::Label8), c.message);
    EXPECT_EQ(f.win.text(Control::SeqMemo), c.seq);
    if (c.message.empty()) {
        EXPECT_GT(f.st.CSlen, 0);
        EXPECT_EQ(f.st.LastIdx, f.st.CSlen - 1);
        EXPECT_EQ(f.win.label8Color(), kBlue) << "a successful check sets no colour";
    } else {
        EXPECT_EQ(f.st.CSlen, 0);
        EXPECT_EQ(f.win.label8Color(), kRed);
    }
    // LastInput keeps the raw text whether it was accepted, refused or cut short.
    EXPECT_EQ(f.st.LastInput, c.input);
}

// 007 reads as 7 while 0007 is refused, so the limit counts the digits typed, not the value; a
// line break or letter after a valid prefix cuts the text silently and keeps the prefix; with
// several faults the earliest one decides the message.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CheckInputTable,
    ::testing::Values(
        Case{"sample", "3 -4 -5 -2 1 -3 4 5 2 -1", "", "3 -4 -5 -2 1 -3 4 5 2 -1 "},
        Case{"spaces", "  1   -1 ", "", "1 -1 "},
        Case{"leading_zeros", "007 -007", "", "7 -7 "},
        Case{"largest_label", "999 -999", "", "999 -999 "},
        Case{"four_digits", "0007 -7", kInv + "keep each value entered under 1000", ""},
        Case{"minus_thousand", "-1000 1", kInv + "keep each value entered under 1000", ""},
        Case{"empty", "", kEnter, ""},
        Case{"minus_after_digit", "5-3", kInv + "5- is not permitted", ""},
        Case{"double_minus", "--5", kInv + "-- is not permitted", ""},
        Case{"minus_inside_negative", "-12-", kInv + "-12- is not permitted", ""},
        Case{"lone_minus_space", "1 - -1", kInv + "- must be followed by a numeric", ""},
        Case{"lone_minus_end", "1 -1 -", kInv + "- must be followed by a numeric", ""},
        Case{"zero", "0 1", kInv + "0 cannot be used as a label", ""},
        Case{"zeros_end", "1 -1 00", kInv + "0 cannot be used as a label", ""},
        Case{"minus_zero", "-0", kInv + "0 cannot be used as a label", ""},
        Case{"triple_zero", "000 ", kInv + "0 cannot be used as a label", ""},
        Case{"line_break_cut", "1 -1\r\n2 -2", "", "1 -1 "},
        Case{"letter_cut", "1 -1a2 -2", "", "1 -1 "},
        Case{"leading_letter", "a1 -1", kEvenMsg, ""},
        Case{"leading_plus", "+1 -1", kEvenMsg, ""},
        Case{"leading_break", "\r\n1 -1", kEvenMsg, ""},
        Case{"spaces_only", "   ", kEvenMsg, ""},
        Case{"too_many", "1 -1 1 -1", kInv + "too many 1s", ""},
        Case{"same_sign", "1 1", kInv + "check for +/- 1", ""},
        Case{"single", "1 -1 2 3", kInv + "check for +/- 2;  check that Enter, alphabetic, etc not present in sequence", ""},
        Case{"last_single", "1 -1 2", kEvenMsg, ""},
        Case{"odd_gap", "1 2 -1 -2", kInv + "odd number of terms between 1 and -1", ""},
        Case{"even_gap_a", "1 -2 2 -1", "", "1 -2 2 -1 "},
        Case{"even_gap_b", "1 2 -2 -1", "", "1 2 -2 -1 "},
        Case{"odd_gap_second", "1 -3 2 3 -2 -1", kInv + "odd number of terms between -3 and 3", ""},
        Case{"odd_gap_later", "1 2 3 -1 4 5 -3 -5 -2 -4", kInv + "odd number of terms between 3 and -3", ""},
        Case{"max_terms", repeatPairs(200, false), "", repeatPairs(200, false)},
        Case{"too_many_terms_end", repeatPairs(200, true), kInv + "number of crossings must not exceed 200", ""},
        Case{"too_many_terms_space", repeatPairs(200, true) + " ", kInv + "number of crossings must not exceed 200",
             ""},
        Case{"earliest_character_wins", "5-3 0", kInv + "5- is not permitted", ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The sample holds labels 1 to 5 twice each, so ten terms and a highest label of 5; terms are
// stored in typed order with their signs.
TEST(CheckInput, StoresTermsAndLabels) {
    Fixture f;
    f.check("3 -4 -5 -2 1 -3 4 5 2 -1");
    EXPECT_EQ(f.st.CSlen, 10);
    EXPECT_EQ(f.st.MaxLabel, 5);
    EXPECT_EQ(f.st.DesignMaxLabel, 5);
    EXPECT_EQ(f.st.Terms[0], 3);
    EXPECT_EQ(f.st.Terms[9], -1);
}

// A refused check empties the sequence but leaves MaxLabel from the earlier good one, and Analyse
// then reports that there is no sequence.
TEST(CheckInput, FailedCheckLeavesNoSequenceAndKeepsLabels) {
    Fixture f;
    f.check("3 -4 -5 -2 1 -3 4 5 2 -1");
    f.check("1 1");
    EXPECT_EQ(f.st.CSlen, 0);
    EXPECT_EQ(f.st.MaxLabel, 5);
    Button2Click(f.st, f.win);
    EXPECT_EQ(f.win.text(Control::Label8), kNoSequenceMessage);
}

TEST(CheckInput, SamplesTextEmptiedOnlyWhenInputChanged) {
    Fixture f;
    f.win.setSamplesItems({"a", "b", "c", "d", "", "f"});
    // LastInput is preset as if a sample had just filled the panel; retyping the same text keeps
    // the Samples box, while one extra trailing space counts as a change and clears it.
    f.st.LastInput = "-1 -2 2 1";
    f.win.setText(Control::Samples, "f");
    f.check("-1 -2 2 1");
    EXPECT_EQ(f.win.text(Control::Samples), "f");
    f.check("-1 -2 2 1 ");
    EXPECT_EQ(f.win.text(Control::Samples), "");
    EXPECT_EQ(f.st.LastInput, "-1 -2 2 1 ");
}

TEST(CheckInput, ResetKeepsTraceModeAndClearsWeaveAndRing) {
    Fixture f;
    f.st.TraceMode = "yes";
    f.check("3 -4 -5 -2 1 -3 4 5 2 -1");
    f.win.setText(Control::Edit2, "3");
    Button4Click(f.st, f.win);
    ASSERT_EQ(f.win.text(Control::WeaveMemo), "3 ");
    // A nonzero first entry shows whether the next check clears the history ring.
    f.st.Hist[1] = {10, 1, 3, 0, 6};
    f.st.HistPos = 1;
    f.st.RepeatSeen = 1;
    f.check("3 -4 -5 -2 1 -3 4 5 2 -1");
    EXPECT_EQ(f.st.TraceMode, "yes");
    EXPECT_EQ(f.win.text(Control::WeaveMemo), "");
    EXPECT_EQ(f.st.WeaveDoneCount, 0);
    EXPECT_EQ(f.st.HistPos, 0);
    EXPECT_EQ(f.st.Hist[1][0], 0);
    EXPECT_EQ(f.st.RepeatSeen, 0);
    // Crossing 3 can be reversed again after the reset.
    f.win.setText(Control::Edit2, "3");
    Button4Click(f.st, f.win);
    EXPECT_EQ(f.win.text(Control::WeaveMemo), "3 ");
}

}  // namespace
}  // namespace cw
