// Analyse Sequence from end to end: the pass schedule's outcomes, the
// missing-sequence message, the repetition guard ending an analysis, the
// attempt limit, trace mode and the results on the built-in samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/plain_model.h"
#include "ui/catalogue.h"
#include "ui/lom01.h"

#include "tests/unit/window_texts.h"

namespace cw {
namespace {

using namespace test_texts;


// Five labels, each once with each sign; analysed whole, it unravels after two Move 3s, so
// MaxLabel ends at 5 + 2 + 2 = 9.
const std::string kTenTerms = "1 2 3 -1 4 -5 -2 -4 5 -3";
// Eight labels; its analysis runs into the repetition guard after two applied Move 3s.
const std::string kSixteenTerms = "-5 -6 -3 1 6 2 -7 3 4 5 -8 -4 -1 8 -2 7";
// Labels 1, 3 and 4 come back as 10, 12 and 11 at the same positions and with the same signs,
// fresh labels from the two moves (8 + 2 + 2 = 12); the display writes a space after every term.
const std::string kSixteenLeft = "-5 -6 -12 10 6 2 -7 12 11 5 -8 -11 -10 8 -2 7 ";

// The window as the user meets it: created, with the sample list filled.
struct Window {
    // Holds the text and colour of every control; tests write controls into it and read results
    // back through the helpers below.
    PlainModel win;
    // Built on win, so it is declared after win: members are initialised in declaration order.
    TLOM01 lom{win};

    Window() {
        // The sample names go in before FormCreate runs, so the window starts with its list
        // already filled.
        std::vector<std::string> items(kSampleItems.begin(), kSampleItems.end());
        win.setSamplesItems(items);
        lom.FormCreate();
    }
    // The figure's state lives inside lom; tests read it and, for Move3Limit, set it between
    // presses.
    FigureState& st() { return lom.state(); }
    std::string seqMemo() const { return win.text(Control::SeqMemo); }
    // Label8 is the line that carries the result messages compared with kUnravels and the rest.
    std::string message() const { return win.text(Control::Label8); }
    int colour() const { return win.label8Color(); }

    // Check Input: the text goes into Inputpanel, then Button1Click reads it from there.
    void check(const std::string& input) {
        win.setText(Control::Inputpanel, input);
        lom.Button1Click();
    }
    // Works on whatever the last Check Input or weave left in the state.
    void analyse() { lom.Button2Click(); }
    // The entry goes into Edit2 before Button4Click; a label number reverses both signs of that
    // label, as the weave test shows with 5.
    void weave(const std::string& entry) {
        win.setText(Control::Edit2, entry);
        lom.Button4Click();
    }
    // The entry "+" switches trace mode on (TraceMode becomes "yes"), so each applied Move 3 then
    // shows a dialog.
    void traceOn() { weave("+"); }
    // Selects the item and puts its text in Samples, as picking from the list would; SamplesChange
    // then loads the sample's sequence into Inputpanel.
    void choose(int item) {
        win.selectSample(item);
        win.setText(Control::Samples, win.samplesItem(item));
        lom.SamplesChange();
    }
};

// ---------------------------------------------------------------------------
// Outcomes

TEST(AnalyseSequence, TenTermFigureUnravelsAfterTwoMove3s) {
    Window w;
    w.check(kTenTerms);
    // One press runs the whole pass schedule until nothing is left.
    w.analyse();
    EXPECT_EQ(w.message(), kUnravels);
    EXPECT_EQ(w.colour(), kBlue);
    EXPECT_EQ(w.seqMemo(), "");
    // All ten terms are eliminated, so the sequence display is empty.
    EXPECT_EQ(w.st().CSlen, 0);
    EXPECT_EQ(w.st().MaxLabel, 9);
    // DesignMaxLabel keeps the largest label as checked, 5, while MaxLabel grew by 2 for each
    // applied Move 3.
    EXPECT_EQ(w.st().DesignMaxLabel, 5);
    // The Rule 1 move at distance 5 from I = 1, J = 9, then the Rule 2 move
    // at distance 2 from I = 0, J = 3.
    EXPECT_EQ(w.st().HistPos, 2);
    EXPECT_EQ(w.st().Hist[1], (std::array<std::int32_t, 5>{10, 1, 5, 1, 9}));
    EXPECT_EQ(w.st().Hist[2], (std::array<std::int32_t, 5>{10, 2, 2, 0, 3}));
    // Both attempts are counted and neither reaches the limit, so LimitReached stays 0.
    EXPECT_EQ(w.st().Move3Attempts, 2);
    EXPECT_EQ(w.st().LimitReached, 0);
}

TEST(AnalyseSequence, SideBySidePairUnravelsThenNothingIsLeftToAnalyse) {
    Window w;
    // Label 1 and its partner side by side: one Rule 1 pass at distance 1 cancels them.
    w.check("1 -1");
    w.analyse();
    EXPECT_EQ(w.message(), kUnravels);
    EXPECT_EQ(w.colour(), kBlue);
    EXPECT_EQ(w.seqMemo(), "");
    // A second press meets an empty sequence and turns the message red.
    w.analyse();
    EXPECT_EQ(w.message(), kNoSequenceToAnalyse);
    EXPECT_EQ(w.colour(), kRed);
    EXPECT_EQ(w.seqMemo(), "");
}

TEST(AnalyseSequence, NothingAppliesGivesTheSameRedResultEveryTime) {
    Window w;
    // Three labels with no partners side by side and no Move 3 to make, as HistPos 0 confirms.
    w.check("1 -2 3 -1 2 -3");
    // Pressing twice must give the same red message and leave the terms exactly as checked.
    for (int press = 0; press < 2; ++press) {
        w.analyse();
        EXPECT_EQ(w.message(), kTryWeave);
        EXPECT_EQ(w.colour(), kRed);
        EXPECT_EQ(w.seqMemo(), "1 -2 3 -1 2 -3 ");
        EXPECT_EQ(w.st().CSlen, 6);
        EXPECT_EQ(w.st().MaxLabel, 3);
        EXPECT_EQ(w.st().HistPos, 0) << "no Move 3 attempted";
    }
}

// How the window came to hold no sequence.
enum class NoSequence { AtStart, AfterClear, AfterFailedCheck, AfterUnravelling };

// One test, run once for each way of ending up with no sequence.
class MissingSequence : public ::testing::TestWithParam<NoSequence> {};

TEST_P(MissingSequence, RedMessageAndEmptyDisplay) {
    Window w;
    switch (GetParam()) {
        case NoSequence::AtStart: break;
        case NoSequence::AfterClear:
            w.check(kTenTerms);
            // Button6Click is the clear that the AfterClear case is named for.
            w.lom.Button6Click();
            break;
        case NoSequence::AfterFailedCheck:
            w.check(kTenTerms);
            // Labels 1, 2 and 3 appear once each with no opposite sign; after this Check Input the
            // ten terms from before must not be what gets analysed.
            w.check("1 2 3");
            break;
        case NoSequence::AfterUnravelling:
            // Two nested pairs that the analysis unravels completely, leaving nothing.
            w.check("-1 -2 2 1");
            w.analyse();
            break;
    }
    // Stale text and colour, so the test sees the analysis overwrite both.
    w.win.setText(Control::SeqMemo, "left over");
    w.win.setLabel8Color(kBlue);
    w.analyse();
    EXPECT_EQ(w.message(), kNoSequenceToAnalyse);
    EXPECT_EQ(w.colour(), kRed);
    EXPECT_EQ(w.seqMemo(), "");
    EXPECT_EQ(w.st().CSlen, 0);
}

// The four NoSequence values, one instance each.
INSTANTIATE_TEST_SUITE_P(Ways, MissingSequence,
                         ::testing::Values(NoSequence::AtStart, NoSequence::AfterClear, NoSequence::AfterFailedCheck,
                                           NoSequence::AfterUnravelling));

// ---------------------------------------------------------------------------
// The repetition guard ends an analysis

TEST(AnalyseSequence, TriangleFlippedBackAndForthEndsOnTheRepetition) {
    Window w;
    w.check(kSixteenTerms);
    w.analyse();
    EXPECT_EQ(w.message(), kTryWeave);
    EXPECT_EQ(w.colour(), kRed);
    EXPECT_EQ(w.seqMemo(), kSixteenLeft);
    // The third Move 3 would repeat a recorded state; the guard sets RepeatSeen and that ends the
    // analysis.
    EXPECT_EQ(w.st().RepeatSeen, 1);
    EXPECT_EQ(w.st().MaxLabel, 12) << "two Move 3s applied, the third refused";
    // Ended at once after the refusing pass: Rule 2 at distance 3.
    EXPECT_EQ(w.st().Rule, 2);
    EXPECT_EQ(w.st().incr, 3);
    using Row = std::array<std::int32_t, 5>;
    EXPECT_EQ(w.st().HistPos, 3);
    // J runs past the 16 terms and is kept unreduced: 24 is position 8 counted once more round the
    // end.
    EXPECT_EQ(w.st().Hist[1], (Row{16, 2, 3, 11, 24}));
    EXPECT_EQ(w.st().Hist[2], (Row{16, 2, 3, 2, 11}));
    // Row 3 matches row 1 field for field, which is the repetition; the refused move is still
    // recorded, so HistPos is 3 with only two moves applied.
    EXPECT_EQ(w.st().Hist[3], (Row{16, 2, 3, 11, 24}));
    EXPECT_EQ(w.st().LimitReached, 0);
}

TEST(AnalyseSequence, AfterRepetitionAWeaveChangeIsAnalysedWithoutMove3) {
    Window w;
    w.check(kSixteenTerms);
    w.analyse();
    ASSERT_EQ(w.st().RepeatSeen, 1);
    // Weaving 5 swaps the signs of both 5s, at positions 0 and 9.
    w.weave("5");
    const std::string changed = "5 -6 -12 10 6 2 -7 12 11 -5 -8 -11 -10 8 -2 7 ";
    ASSERT_EQ(w.seqMemo(), changed);
    w.analyse();
    EXPECT_EQ(w.message(), kTryWeave);
    EXPECT_EQ(w.colour(), kRed);
    EXPECT_EQ(w.seqMemo(), changed);
    // A weave leaves RepeatSeen set, so no Move 3 is applied here: MaxLabel stays 12 and the terms
    // stay as woven.
    EXPECT_EQ(w.st().RepeatSeen, 1);
    EXPECT_EQ(w.st().MaxLabel, 12);
    // Ended after the first pass that can make a Move 3: Rule 1 at distance 3.
    EXPECT_EQ(w.st().Rule, 1);
    EXPECT_EQ(w.st().incr, 3);
}

TEST(AnalyseSequence, CheckInputStartsTheGuardAfresh) {
    Window w;
    // Check Input starts the ring and RepeatSeen again, so the second round gives exactly the
    // first round's result.
    for (int round = 0; round < 2; ++round) {
        w.check(kSixteenTerms);
        w.analyse();
        EXPECT_EQ(w.seqMemo(), kSixteenLeft) << "round " << round;
        EXPECT_EQ(w.st().MaxLabel, 12);
        EXPECT_EQ(w.st().HistPos, 3);
    }
}

// ---------------------------------------------------------------------------
// The limit on Move 3 attempts

TEST(Move3Limit, EndsTheAnalysisLikeTheGuardWithTheTermsLeft) {
    Window w;
    w.check(kTenTerms);
    // Lowered after Check Input; the limit stays for later presses, which the next test relies on.
    w.st().Move3Limit = 1;
    w.analyse();
    // The Rule 1 move at distance 5 is applied; the Rule 2 move that would
    // finish the figure is the second attempt and is refused.
    EXPECT_EQ(w.st().LimitReached, 1);
    EXPECT_EQ(w.st().Move3Attempts, 1);
    EXPECT_EQ(w.message(), kTryWeave);
    EXPECT_EQ(w.colour(), kRed);
    // Labels 2 and 3 give way to fresh 6 and 7 (5 + 2 = 7), and the Rule 2 move at distance 2 is
    // not made.
    EXPECT_EQ(w.seqMemo(), "1 7 6 -1 4 -6 -5 -4 -7 5 ");
    EXPECT_EQ(w.st().MaxLabel, 7);
    EXPECT_EQ(w.st().RepeatSeen, 0);
    // Rule and incr still show the pass whose attempt the limit refused.
    EXPECT_EQ(w.st().Rule, 2);
    EXPECT_EQ(w.st().incr, 2);
}

TEST(Move3Limit, CountsAfreshInEveryAnalysis) {
    Window w;
    w.check(kTenTerms);
    w.st().Move3Limit = 1;
    w.analyse();
    ASSERT_EQ(w.st().LimitReached, 1);
    w.analyse();  // one more attempt allowed: the refused Rule 2 move
    EXPECT_EQ(w.st().LimitReached, 0);
    // Only this press's single attempt is counted, not the one from the press before.
    EXPECT_EQ(w.st().Move3Attempts, 1);
    EXPECT_EQ(w.message(), kUnravels);
    EXPECT_EQ(w.colour(), kBlue);
    EXPECT_EQ(w.st().MaxLabel, 9);
}

TEST(Move3Limit, LowLimitOnASampleStopsAtExactlyTheLimit) {
    Window w;
    w.choose(7);  // Seven Stars
    // choose only loads the input; Button1Click checks it.
    w.lom.Button1Click();
    w.st().Move3Limit = 3;
    w.analyse();
    EXPECT_EQ(w.st().LimitReached, 1);
    EXPECT_EQ(w.st().Move3Attempts, 3);
    // Each of the three applied moves adds 2 to MaxLabel.
    EXPECT_EQ(w.st().MaxLabel, 48 + 2 * 3);
    EXPECT_EQ(w.message(), kTryWeave);
    EXPECT_EQ(w.colour(), kRed);
    // The display is SequenceText of the state: the terms left when the limit struck.
    EXPECT_EQ(w.seqMemo(), SequenceText(w.st()));
    EXPECT_FALSE(w.seqMemo().empty());
}

// A 32-term figure whose Move 3s, after one early cancellation, go round a
// cycle whose search states repeat only more than seven records apart, so
// the repetition ring never fires; only the limit ends the analysis.
TEST(Move3Limit, EndsAChainTheRingCannotCatch) {
    Window w;
    // 32 terms, labels 1 to 16.
    w.check("3 -16 -6 -10 1 6 11 8 -7 14 10 4 -14 -5 -2 13 -13 -3 -8 -9 -4 -1 5 -11 9 7 -12 2 15 12 16 -15");
    ASSERT_EQ(w.st().CSlen, 32);
    // Check Input leaves the default limit in place for this figure.
    ASSERT_EQ(w.st().Move3Limit, kDefaultMove3Limit);
    w.analyse();
    EXPECT_EQ(w.st().LimitReached, 1);
    EXPECT_EQ(w.st().RepeatSeen, 0);
    EXPECT_EQ(w.st().Move3Attempts, kDefaultMove3Limit);
    EXPECT_EQ(w.st().MaxLabel, 16 + 2 * kDefaultMove3Limit) << "every attempt up to the limit was applied";
    // One pair cancelled along the way: 32 terms down to 30.
    EXPECT_EQ(w.st().CSlen, 30);
    EXPECT_EQ(w.message(), kTryWeave);
    EXPECT_EQ(w.colour(), kRed);
    EXPECT_EQ(w.seqMemo(), SequenceText(w.st()));
}

// ---------------------------------------------------------------------------
// Trace mode

TEST(TraceMode, TenTermFigureShowsBothMove3PassesAndGoesOnAfterOk) {
    Window w;
    w.traceOn();
    w.check(kTenTerms);
    // One queued answer per dialog; each applied Move 3 takes one.
    w.win.queueAnswer(kDialogOk);
    w.win.queueAnswer(kDialogOk);
    w.analyse();
    const auto& d = w.win.dialogs();
    ASSERT_EQ(d.size(), 2u);
    // A dot follows each of the six terms the move locked; the text shows the terms after the
    // move, already carrying fresh labels 6 and 7.
    EXPECT_EQ(d[0].seqMemo, "1 7.6.-1 4 -6.-5.-4 -7.5. CSlen:10 Rule:1 incr:5");
    // After the second move, labels 8 and 9; the last term, 5, is not locked, so two spaces come
    // before CSlen.
    EXPECT_EQ(d[1].seqMemo, "8.9.6 4.-9.-6 -5 -8.-4.5  CSlen:10 Rule:2 incr:2");
    for (const auto& dialog : d) {
        EXPECT_EQ(dialog.caption, "LOM Test Mode");
        EXPECT_EQ(dialog.text, "Showing Move 3 adjustments...");
        EXPECT_EQ(dialog.answer, kDialogOk);
    }
    EXPECT_EQ(w.st().TraceMode, "yes");
    EXPECT_EQ(w.message(), kUnravels);
    EXPECT_EQ(w.colour(), kBlue);
    EXPECT_EQ(w.seqMemo(), "");
    EXPECT_EQ(w.st().MaxLabel, 9);
}

TEST(TraceMode, CancelSwitchesTraceOffAndTheResultStands) {
    Window w;
    w.traceOn();
    w.check(kTenTerms);
    // Cancel on the first dialog switches trace off, so the second Move 3 makes no dialog.
    w.win.queueAnswer(kDialogCancel);
    w.analyse();
    ASSERT_EQ(w.win.dialogs().size(), 1u);
    EXPECT_EQ(w.win.dialogs()[0].answer, kDialogCancel);
    EXPECT_EQ(w.win.dialogs()[0].seqMemo, "1 7.6.-1 4 -6.-5.-4 -7.5. CSlen:10 Rule:1 incr:5");
    EXPECT_EQ(w.st().TraceMode, "no");
    EXPECT_EQ(w.message(), kUnravels);
    EXPECT_EQ(w.colour(), kBlue);
    EXPECT_EQ(w.seqMemo(), "");
    EXPECT_EQ(w.st().MaxLabel, 9);
}

TEST(TraceMode, NoDialogWithoutMove3) {
    Window w;
    w.traceOn();
    w.check("1 -2 3 -1 2 -3");
    w.analyse();
    // With no Move 3 applied there is nothing to show.
    EXPECT_TRUE(w.win.dialogs().empty());
    EXPECT_EQ(w.message(), kTryWeave);
    EXPECT_EQ(w.seqMemo(), "1 -2 3 -1 2 -3 ");
    EXPECT_EQ(w.st().TraceMode, "yes");
}

TEST(TraceMode, NoDialogForTheMoveTheGuardRefuses) {
    Window w;
    w.traceOn();
    w.check(kSixteenTerms);
    w.analyse();
    const auto& d = w.win.dialogs();
    // Two dialogs for the two applied moves; the third, refused by the guard, shows none.
    ASSERT_EQ(d.size(), 2u);
    for (const auto& dialog : d) {
        const std::string suffix = " CSlen:16 Rule:2 incr:3";
        ASSERT_GE(dialog.seqMemo.size(), suffix.size());
        EXPECT_EQ(dialog.seqMemo.substr(dialog.seqMemo.size() - suffix.size()), suffix);
        EXPECT_EQ(std::count(dialog.seqMemo.begin(), dialog.seqMemo.end(), '.'), 6) << "one triangle moved";
    }
    EXPECT_EQ(w.seqMemo(), kSixteenLeft);
    EXPECT_EQ(w.message(), kTryWeave);
}

TEST(TraceMode, TraceTextAfterAMove3Pass) {
    // The mark after each locked term, and two spaces before CSlen when the
    // last term is not locked.
    FigureState st;
    // Terms -12 and 12 at the ends with 3 and -3 between; at first only position 1 is locked.
    const std::array<std::int32_t, 4> terms{-12, 3, -3, 12};
    std::copy(terms.begin(), terms.end(), st.Terms.begin());
    st.CSlen = 4;
    st.LastIdx = 3;
    st.Rule = 1;
    st.incr = 7;
    st.Locked[1] = 1;
    // Position 1 locked gives "3." straight before -3; the unlocked last term ends in a space,
    // then the space before CSlen follows.
    EXPECT_EQ(TraceText(st), "-12 3.-3 12  CSlen:4 Rule:1 incr:7");
    st.Locked[3] = 1;
    // Locking the last term puts its dot where the first of those two spaces was.
    EXPECT_EQ(TraceText(st), "-12 3.-3 12. CSlen:4 Rule:1 incr:7");
}

// ---------------------------------------------------------------------------
// The samples

struct SampleCase {
    // Position in the sample list; the list text there also picks the catalogue entry by name.
    int item;
    // Printed for the parameter and used as the test's name.
    const char* name;
    bool unravels;
    const char* left;  // SeqMemo afterwards
};
// gtest prints parameters through PrintTo, so a failure names the sample instead of dumping the
// struct.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class SampleResults : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleResults, CheckedThenAnalysedTwice) {
    const SampleCase& c = GetParam();
    // The catalogue entry whose name equals the list text at c.item.
    const auto entry = std::find_if(kSampleCatalogue.begin(), kSampleCatalogue.end(), [&](const SampleEntry& e) {
        return e.name == kSampleItems[static_cast<std::size_t>(c.item)];
    });
    ASSERT_NE(entry, kSampleCatalogue.end());
    Window w;
    w.choose(c.item);
    // Choosing the sample must load exactly the catalogue's sequence.
    ASSERT_EQ(w.win.text(Control::Inputpanel), entry->sequence);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first analysis" : "after a second Check Input");
        // Check Input each round, so the second analysis starts again from the sample's terms.
        w.lom.Button1Click();
        // A successful Check Input leaves the message line empty.
        ASSERT_EQ(w.message(), "");
        w.analyse();
        EXPECT_EQ(w.message(), c.unravels ? kUnravels : kTryWeave);
        EXPECT_EQ(w.colour(), c.unravels ? kBlue : kRed);
        EXPECT_EQ(w.seqMemo(), c.left);
        // Every sample in the table finishes under the default limit.
        EXPECT_EQ(w.st().LimitReached, 0);
        // MaxLabel rises by 2 for each applied Move 3, so it keeps DesignMaxLabel's parity.
        EXPECT_EQ(w.st().MaxLabel % 2, w.st().DesignMaxLabel % 2) << "fresh labels come two at a time";
    }
}

// The unravels flag picks blue kUnravels or red kTryWeave; left is empty exactly in the cases
// marked as unravelling.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, SampleResults,
    ::testing::Values(SampleCase{0, "LomFigure1", false, "3 -2 1 -3 2 -1 "},
                      SampleCase{1, "LomFigure2", false, "9 -10 11 -12 17 -9 10 -11 12 -17 "},
                      SampleCase{2, "LomFigure3", true, ""},
                      SampleCase{3, "BagoboDiamonds", false, "-31 10 -24 31 -9 24 -10 9 "},
                      SampleCase{5, "OpeningA", true, ""}, SampleCase{6, "JacobsLadder", true, ""},
                      SampleCase{7, "SevenStars", true, ""}, SampleCase{8, "Egarawinago", true, ""},
                      SampleCase{9, "Quarnby43", true, ""}, SampleCase{10, "EvolvingStar", true, ""},
                      SampleCase{11, "BlindSnake", true, ""}, SampleCase{12, "Mammoth", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleResults, FigureOneUnravelsAfterReversingCrossing1) {
    Window w;
    // Figure 1 on its own ends red with "3 -2 1 -3 2 -1 ", as the table above expects.
    w.choose(0);
    w.lom.Button1Click();
    // Weaving 1 reverses both signs of label 1 in the checked figure, and the result then
    // unravels.
    w.weave("1");
    ASSERT_EQ(w.seqMemo(), "3 -4 -5 -2 -1 -3 4 5 2 1 ");
    w.analyse();
    EXPECT_EQ(w.message(), kUnravels);
    EXPECT_EQ(w.colour(), kBlue);
}

}  // namespace
}  // namespace cw
