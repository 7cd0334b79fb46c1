// The logic's answers as values (checkInput, analyse, changeWeave), and the
// handlers that show them: what a handler shows is exactly the value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "core/weave_change.h"
#include <cstdlib>
#include <optional>

namespace cw {
namespace {

using Kind = SequenceProblem::Kind;

// One text for checkInput, with the refusal kind it should give. When a kind is given the label is
// always compared, so kinds that name no label expect 0.
struct CheckCase {
    const char* name;
    std::string text;
    std::optional<Kind> kind;  // none: accepted
    long long label = 0;
};

// gtest calls this to name a failing parameter by its case name rather than dumping its bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckInputValue : public ::testing::TestWithParam<CheckCase> {};

// The kind and label of every refusal, and the handler showing the value's
// message, terms and sequence and nothing else.
TEST_P(CheckInputValue, KindLabelAndTheHandlerShowsIt) {
    const CheckCase& c = GetParam();
    const CheckResult r = checkInput(c.text);
    // ok() must agree with whether a refusal is expected; an unexpected refusal prints its
    // message.
    ASSERT_EQ(r.ok(), !c.kind.has_value()) << (r.problem ? r.problem->message : "");
    if (c.kind) {
        EXPECT_EQ(r.problem->kind, *c.kind) << r.problem->message;
        EXPECT_EQ(r.problem->label, c.label);
    }

    // The handler runs on a fresh model and state with the same text, so what it shows can be
    // compared with the value checkInput returned.
    PlainModel win;
    FigureState st;
    win.setText(Control::Inputpanel, c.text);
    Button1Click(st, win);
    if (r.ok()) {
        EXPECT_EQ(win.text(Control::Label8), "");
        // Only the first CSlen entries of Terms are the sequence; the rest is not compared.
        EXPECT_EQ(std::vector<int>(st.Terms.begin(), st.Terms.begin() + st.CSlen), r.terms);
        EXPECT_EQ(win.text(Control::SeqMemo), SequenceText(st));
        EXPECT_EQ(st.MaxLabel, r.maxLabel);
    } else {
        EXPECT_EQ(win.text(Control::Label8), r.problem->message);
        EXPECT_EQ(win.label8Color(), kRed);
        // A refused text must leave no stored sequence.
        EXPECT_EQ(st.CSlen, 0);
    }
}

// Builds "1 -1 2 -2 ... n -n ", which is 2*labels terms with each label once with each sign.
// pairs(200) plus "7 -7" is 402 terms, which the tooManyTerms case expects to be refused as
// TooLong.
std::string pairs(int labels) {
    std::string s;
    for (int l = 1; l <= labels; ++l) s += std::to_string(l) + " -" + std::to_string(l) + " ";
    return s;
}

// "cutAtALetter" is accepted, so the "2" after the letter isn't counted; counting it would make
// the count odd. "onlySpaces" is refused for an odd count rather than as empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, CheckInputValue,
    ::testing::Values(CheckCase{"trefoil", "1 -2 3 -1 2 -3", std::nullopt},
                      CheckCase{"cutAtALetter", "1 -1 x 2", std::nullopt},
                      CheckCase{"largestLabels", "999 -999", std::nullopt},
                      CheckCase{"empty", "", Kind::Empty}, CheckCase{"onlySpaces", "   ", Kind::OddTermCount},
                      CheckCase{"loneMinus", "1 - -1", Kind::LoneMinus},
                      CheckCase{"misplacedMinus", "1- -1", Kind::MisplacedMinus},
                      CheckCase{"doubleMinus", "--1 1", Kind::MisplacedMinus},
                      CheckCase{"fourDigits", "1000 -1000", Kind::LongNumber},
                      CheckCase{"zero", "0 -0", Kind::ZeroLabel},
                      CheckCase{"tooManyTerms", pairs(200) + "7 -7", Kind::TooLong},
                      CheckCase{"thrice", "1 -1 1 -2 2 -1", Kind::MoreThanTwice, 1},
                      CheckCase{"sameSide", "2 -1 2 1", Kind::SameSide, 2},
                      CheckCase{"once", "3 -1 1 4 -4 5", Kind::PassedOnce, 3},
                      CheckCase{"oddCount", "1 -1 2", Kind::OddTermCount},
                      CheckCase{"oddGap", "1 2 -1 -2", Kind::OddGap, 1}));

// A figure the moves unravel only after Move 3 passes, which pause in trace
// mode.
const char* const kWithMove3 = "1 2 3 -1 4 -5 -2 -4 5 -3";

// Holds the checked sequence with trace mode off, so analyse never pauses unless a test turns
// tracing on.
FigureState checkedState(const std::string& text) {
    FigureState st;
    st.TraceMode = "no";
    storeChecked(st, checkInput(text));
    return st;
}

TEST(AnalyseValue, EndsWithTheTermsLeftAndTheMessageOfItsKind) {
    struct Row {
        std::string text;
        bool unravelled;
        const char* message;
        MessageKind kind;
    };
    // The trefoil stays knotted and gets the advice to try a weave; the other two texts unravel.
    for (const Row& row : {Row{"1 -2 3 -1 2 -3", false, kTryWeaveMessage, MessageKind::Advice},
                           Row{"1 -1 2 -2", true, kUnravelsMessage, MessageKind::Success},
                           Row{kWithMove3, true, kUnravelsMessage, MessageKind::Success}}) {
        FigureState st = checkedState(row.text);
        const AnalysisResult r = analyse(st);
        EXPECT_EQ(r.unravelled, row.unravelled) << row.text;
        EXPECT_EQ(r.message, row.message) << row.text;
        EXPECT_EQ(r.kind, row.kind) << row.text;
        // remaining must match the terms left in st, so analyse works on the state it is given.
        EXPECT_EQ(r.remaining, std::vector<int>(st.Terms.begin(), st.Terms.begin() + st.CSlen)) << row.text;

        // The handler shows the same.
        PlainModel win;
        // A second state from the same text, so the handler's run can be compared with the
        // analysed one; both must end equal.
        FigureState shown = checkedState(row.text);
        Button2Click(shown, win);
        EXPECT_EQ(win.text(Control::Label8), r.message);
        EXPECT_EQ(win.label8Color(), messageColour(r.kind));
        // The sequence memo is emptied once the figure unravels and otherwise shows what is left.
        EXPECT_EQ(win.text(Control::SeqMemo), r.unravelled ? "" : SequenceText(st));
        EXPECT_EQ(shown, st);
    }
    // A default state has no checked sequence, so analyse gives an error and nothing unravels.
    FigureState none;
    const AnalysisResult r = analyse(none);
    EXPECT_EQ(r.message, kNoSequenceMessage);
    EXPECT_EQ(r.kind, MessageKind::Error);
    EXPECT_FALSE(r.unravelled);
}

TEST(AnalyseValue, TracePausesGoToTheCallbackUntilItAnswersFalse) {
    FigureState plain = checkedState(kWithMove3);
    // The untraced result, used to show that tracing doesn't change what remains.
    const AnalysisResult untraced = analyse(plain);

    // Every pause, with the trace text of the state it is shown.
    FigureState st = checkedState(kWithMove3);
    st.TraceMode = "yes";
    std::vector<std::string> texts;
    // The callback gets the state at each pause and its trace text; returning true keeps trace
    // mode on.
    const AnalysisResult all = analyse(st, {.tracePause = [&](const FigureState& at, const std::string& text) {
                                               EXPECT_EQ(text, TraceText(at));
                                               texts.push_back(text);
                                               return true;
                                           }});
    ASSERT_GE(texts.size(), 2U) << "the figure should pause more than once";
    EXPECT_EQ(st.TraceMode, "yes");
    EXPECT_EQ(all.remaining, untraced.remaining);

    // False at the first pause ends trace mode: no other pause.
    FigureState once = checkedState(kWithMove3);
    once.TraceMode = "yes";
    int pauses = 0;
    // At the first call ++pauses is 1 and 1 > 1 is false, so tracing ends there: one pause, and
    // TraceMode becomes "no".
    analyse(once, {.tracePause = [&](const FigureState&, const std::string&) { return ++pauses > 1; }});
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(once.TraceMode, "no");

    // Trace mode off: the callback is never called.
    FigureState off = checkedState(kWithMove3);
    // checkedState leaves TraceMode at "no", so any call to this callback fails the test.
    analyse(off, {.tracePause = [&](const FigureState&, const std::string&) {
                      ADD_FAILURE() << "paused with trace mode off";
                      return true;
                  }});
}

TEST(ChangeWeaveValue, OutcomesAndWhatTheyChange) {
    using Outcome = WeaveChangeResult::Outcome;
    // start is const and each row copies it, so every entry is tried on the same checked trefoil.
    const FigureState start = checkedState("1 -2 3 -1 2 -3");
    struct Row {
        std::string entry;
        Outcome outcome;
        std::vector<int> reversed;
        std::string message;
    };
    // "+" and "-" switch trace mode and reverse nothing; refusals reverse nothing either. The
    // trailing spaces are part of the expected messages.
    for (const Row& row : {Row{"1 3", Outcome::Changed, {1, 3}, ""}, Row{"+", Outcome::TraceOn, {}, ""},
                           Row{"-", Outcome::TraceOff, {}, ""},
                           Row{"", Outcome::Refused, {}, "ENTER CROSSINGS for change of weave"},
                           Row{"1 1", Outcome::Refused, {}, "INVALID ENTRY: crossing 1 can only be changed once "},
                           Row{"4", Outcome::Refused, {}, "INVALID ENTRY: crossing 4 not in the original design "},
                           Row{"1,2", Outcome::Refused, {}, "INVALID INPUT:  , not allowed"}}) {
        FigureState st = start;
        const WeaveChangeResult r = changeWeave(st, row.entry);
        EXPECT_EQ(r.outcome, row.outcome) << row.entry;
        EXPECT_EQ(r.reversed, row.reversed) << row.entry;
        EXPECT_EQ(r.message, row.message) << row.entry;
        // A term flips sign exactly when its absolute value was reversed. For example, "1 3" on 1
        // -2 3 -1 2 -3 gives -1 -2 -3 1 2 3.
        for (int p = 0; p < st.CSlen; ++p) {
            const auto i = static_cast<std::size_t>(p);
            bool flipped = false;
            for (const int c : row.reversed) flipped = flipped || std::abs(start.Terms[i]) == c;
            EXPECT_EQ(st.Terms[i], flipped ? -start.Terms[i] : start.Terms[i]) << row.entry;
        }
        // Starting from the checked state, the count of changes equals the number of crossings
        // reversed, so it is 0 for trace switches and refusals.
        EXPECT_EQ(st.WeaveDoneCount, static_cast<int>(row.reversed.size())) << row.entry;
        if (row.outcome == Outcome::TraceOn || row.outcome == Outcome::TraceOff) {
            EXPECT_EQ(st.TraceMode, row.outcome == Outcome::TraceOn ? "yes" : "no");
        }

        // The handler shows the refusal, or the new sequence and list.
        PlainModel win;
        FigureState shown = start;
        win.setText(Control::Edit2, row.entry);
        // The handler reads the entry from Edit2, must leave the same state as changeWeave, and
        // shows its message, which is empty on a change.
        Button4Click(shown, win);
        EXPECT_EQ(shown, st) << row.entry;
        EXPECT_EQ(win.text(Control::Label8), r.message) << row.entry;
        if (r.outcome == Outcome::Changed) {
            EXPECT_EQ(win.text(Control::SeqMemo), SequenceText(st));
            EXPECT_EQ(win.text(Control::WeaveMemo), st.WeaveText);
        }
    }
    FigureState none;
    // Without a checked sequence the entry is refused before it is read.
    EXPECT_EQ(changeWeave(none, "1").message, "ENTER SEQUENCE and Check Input first");
}

}  // namespace
}  // namespace cw
