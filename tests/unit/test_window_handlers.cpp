// The window's own handlers (start-up, Help, Clear Input, Quit), the state
// rules that hold across handlers, and the sample catalogue with its list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/plain_model.h"
#include "core/weave_change.h"
#include "ui/catalogue.h"
#include "ui/lom01.h"

#include "tests/unit/window_texts.h"

namespace cw {
namespace {

using namespace test_texts;

// Button1Click shows this text when Inputpanel is empty.
const std::string kEnterPrompt =
    "ENTER SEQUENCE:  text will wrap automatically; don't press 'Enter' at the end of a line";
// Catalogue entry 0, the same text that choose(0) loads.
const std::string kSample0 = "3 -4 -5 -2 1 -3 4 5 2 -1";

// The main window on the plain model, created as at start-up, with the
// sample list filled as the window design fills it.
struct Window : ::testing::Test {
    // Declaration order matters: win is built before lom, which is constructed with it. st is a
    // reference into lom's state, so it has to come after lom.
    PlainModel win;
    TLOM01 lom{win};
    FigureState& st = lom.state();

    // The sample list is filled from kSampleItems before FormCreate runs, as the window's design
    // would have it filled.
    Window() {
        std::vector<std::string> items;
        for (auto item : kSampleItems) items.emplace_back(item);
        win.setSamplesItems(std::move(items));
        lom.FormCreate();
    }

    void type(Control c, const std::string& text) { win.setText(c, text); }
    // Check Input is Button1Click, and it reads whatever is in Inputpanel.
    void check(const std::string& input) {
        type(Control::Inputpanel, input);
        lom.Button1Click();
    }
    // Change weave is Button4Click, and it reads Edit2. The special trace codes go through this
    // same path.
    void weave(const std::string& entry) {
        type(Control::Edit2, entry);
        lom.Button4Click();
    }
    // The user picks an item: the list shows its text, then the handler runs.
    void choose(int index) {
        // Selects the item, shows its text, then runs SamplesChange, in the order a user's pick
        // would produce. Indexes with no item give an empty text.
        win.selectSample(index);
        win.setText(Control::Samples, win.samplesItem(index));
        lom.SamplesChange();
    }
};

// What the user sees, plus the state that lasts across handlers.
struct Seen {
    // The brace list in of() fills these fields by position, so the order here must match that
    // list.
    std::string input, edit2, seq, weave, label8, samples, traceMode, lastInput, weaveText;
    int colour, cslen, maxLabel, designMaxLabel, doneCount, repeatSeen;
    std::vector<int> terms;

    // terms copies the whole Terms container, not only its first CSlen entries.
    static Seen of(const PlainModel& win, const FigureState& st) {
        return {win.text(Control::Inputpanel), win.text(Control::Edit2), win.text(Control::SeqMemo),
                win.text(Control::WeaveMemo), win.text(Control::Label8), win.text(Control::Samples), st.TraceMode,
                st.LastInput, st.WeaveText, win.label8Color(), st.CSlen, st.MaxLabel, st.DesignMaxLabel,
                st.WeaveDoneCount, st.RepeatSeen, std::vector<int>(st.Terms.begin(), st.Terms.end())};
    }
    bool operator==(const Seen&) const = default;
};
// Lets gtest print a Seen on failure. Only the text fields, colour, CSlen, TraceMode and LastInput
// are shown.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{Inputpanel '" << s.input << "', Edit2 '" << s.edit2 << "', SeqMemo '" << s.seq << "', WeaveMemo '"
        << s.weave << "', Label8 '" << s.label8 << "' colour " << s.colour << ", Samples '" << s.samples
        << "', CSlen " << s.cslen << ", TraceMode '" << s.traceMode << "', LastInput '" << s.lastInput << "'}";
}

// ---------------------------------------------------------------------------
// Start-up.

TEST(FormCreate, EmptiesTheTextsAndSetsTheMessageLine) {
    // A window on which FormCreate has not yet run, with design-time text and non-default Label8
    // styling, so each reset can be seen.
    PlainModel win;
    TLOM01 lom{win};
    for (Control c : {Control::Inputpanel, Control::SeqMemo, Control::WeaveMemo, Control::Edit2, Control::Label8})
        win.setText(c, "design-time text");
    win.setLabel8Color(kBlue);
    win.setLabel8Background(0);
    win.setLabel8Bold(false);
    win.setLabel8FontSize(8);
    lom.state().TraceMode = "yes";
    lom.state().LastInput = "1 -1";

    lom.FormCreate();

    for (Control c : {Control::Inputpanel, Control::SeqMemo, Control::WeaveMemo, Control::Edit2, Control::Label8})
        EXPECT_EQ(win.text(c), "") << static_cast<int>(c);
    // FormCreate sets the message line to colour 255 on background 0xFFFFFF, bold, at size 14. It
    // empties all five texts, sets TraceMode to "no", empties LastInput and shows no box.
    EXPECT_EQ(win.label8Color(), 255);
    EXPECT_EQ(win.label8Background(), 0xFFFFFF);
    EXPECT_TRUE(win.label8Bold());
    EXPECT_EQ(win.label8FontSize(), 14);
    EXPECT_EQ(lom.state().TraceMode, "no");
    EXPECT_EQ(lom.state().LastInput, "");
    EXPECT_EQ(lom.state().CSlen, 0);
    EXPECT_TRUE(win.boxes().empty());
    EXPECT_FALSE(win.closed());
}

// ---------------------------------------------------------------------------
// Help.

const std::vector<std::string> kHelpLines = {
    "Documentation is in the file",
    "Cradlewise DOC.pdf",
    " ",
    "In brief: label the diagram 1 2 3 etc.",
    " ",
    "Follow the string around, and input",
    "(e.g.) 2 when passing over crossing 2,",
    "and -2 when passing under crossing 2.",
    " ",
    "Check Input, then either:",
    "a) Analyse Sequence, or",
    "b) Change the weave of the crossings",
    "   of one or more Reversible Groups.",
    " ",
    "(Reversible Groups remain stable",
    " when the weave is changed.)",
};

// Joins the lines with CRLF between them and none after the last. The 16 lines therefore get 15
// separators.
std::string joinedHelp() {
    std::string text;
    for (std::size_t i = 0; i < kHelpLines.size(); ++i) text += (i ? "\r\n" : "") + kHelpLines[i];
    return text;
}

// Builds a busy state first: trace mode on, crossing 5 reversed, an analysis run, and text typed
// in Edit2. This shows that Help leaves every part of it alone.
TEST_F(Window, HelpShowsTheTextAndChangesNothing) {
    choose(0);
    check(kSample0);
    // Typing the trace-on code into Edit2 and running Change weave sets TraceMode to "yes".
    weave(kTraceOnCode);
    weave("5");
    type(Control::Edit2, "2 3");
    // Trace mode is on; the sample analyses without any dialog being needed
    // for the test, but each one is answered OK anyway.
    lom.Button2Click();
    ASSERT_EQ(win.text(Control::Label8), kTryWeave);
    // Edit2 is typed again after the analysis so the snapshot holds a known Edit2 text.
    type(Control::Edit2, "2 3");
    const Seen before = Seen::of(win, st);
    const auto dialogs = win.dialogs().size();

    // Each press adds one box with the same help text. The boxes build up rather than replacing
    // each other.
    lom.Button5Click();
    lom.Button5Click();

    ASSERT_EQ(kHelpLines.size(), 16u);
    const std::vector<std::string> expected = {joinedHelp(), joinedHelp()};
    EXPECT_EQ(win.boxes(), expected);
    EXPECT_EQ(kHelpText, joinedHelp());
    EXPECT_EQ(Seen::of(win, st), before);
    // Help opens no dialog besides its message box.
    EXPECT_EQ(win.dialogs().size(), dialogs);
    EXPECT_FALSE(win.closed());
}

// ---------------------------------------------------------------------------
// Clear Input.

TEST_F(Window, ClearInputStartsAfreshButKeepsTheLastingFields) {
    // Reaches a blue "unravels" line, then types into Edit2 and Inputpanel without checking, so
    // Clear Input meets unchecked text.
    choose(0);
    check(kSample0);
    weave(kTraceOnCode);
    weave("1");
    lom.Button2Click();
    ASSERT_EQ(win.text(Control::Label8), kUnravels);
    ASSERT_EQ(win.label8Color(), kBlue);
    type(Control::Edit2, "4");
    type(Control::Inputpanel, "1 -1");
    const Seen before = Seen::of(win, st);

    // Clear Input empties every text and the per-figure fields (CSlen, WeaveDoneCount, WeaveText,
    // RepeatSeen). It keeps LastInput, TraceMode, MaxLabel and DesignMaxLabel, and the line's
    // colour.
    lom.Button6Click();

    EXPECT_EQ(win.text(Control::Inputpanel), "");
    EXPECT_EQ(win.text(Control::Edit2), "");
    EXPECT_EQ(win.text(Control::SeqMemo), "");
    EXPECT_EQ(win.text(Control::WeaveMemo), "");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.text(Control::Samples), "");
    EXPECT_EQ(win.label8Color(), kBlue) << "emptying the line keeps its colour";
    EXPECT_EQ(st.CSlen, 0);
    EXPECT_EQ(st.WeaveDoneCount, 0);
    EXPECT_EQ(st.WeaveText, "");
    EXPECT_EQ(st.RepeatSeen, 0);
    EXPECT_EQ(st.LastInput, before.lastInput);
    EXPECT_EQ(st.LastInput, kSample0);
    EXPECT_EQ(st.TraceMode, "yes");
    EXPECT_EQ(st.MaxLabel, before.maxLabel);
    EXPECT_EQ(st.DesignMaxLabel, 5);
    EXPECT_TRUE(win.boxes().empty());

    // With CSlen 0, Analyse refuses in red and leaves SeqMemo empty.
    lom.Button2Click();
    EXPECT_EQ(win.text(Control::Label8), kNoSequenceToAnalyse);
    EXPECT_EQ(win.label8Color(), kRed);
    EXPECT_EQ(win.text(Control::SeqMemo), "");

    // The colour is set to blue first so that the refusal below can be seen turning it red. The
    // refused entry stays in Edit2.
    win.setLabel8Color(kBlue);
    weave("3");
    EXPECT_EQ(win.text(Control::Label8), kEnterSequenceFirst);
    EXPECT_EQ(win.label8Color(), kRed);
    EXPECT_EQ(win.text(Control::Edit2), "3");
}

// ---------------------------------------------------------------------------
// Quit.

TEST_F(Window, QuitClosesWhateverTheState) {
    // A checked sequence and a pending weave change do not hold up Quit. It closes the window
    // without a box.
    check(kSample0);
    weave("3");
    EXPECT_FALSE(win.closed());
    lom.QuitClick();
    EXPECT_TRUE(win.closed());
    EXPECT_TRUE(win.boxes().empty());
}

// ---------------------------------------------------------------------------
// State across handlers.

TEST_F(Window, FailedCheckAfterSuccessLeavesNoSequence) {
    check(kSample0);
    weave("1");
    // In "1 2 -1 -2" one term (2) lies between 1 and -1, an odd count, so the check fails. A
    // failed check also wipes the earlier valid sequence and its weave count.
    check("1 2 -1 -2");
    EXPECT_EQ(win.text(Control::Label8), "SEQUENCE INVALID:  odd number of terms between 1 and -1");
    EXPECT_EQ(st.CSlen, 0);
    EXPECT_EQ(win.text(Control::SeqMemo), "");
    EXPECT_EQ(win.text(Control::WeaveMemo), "");
    EXPECT_EQ(st.WeaveDoneCount, 0);

    lom.Button2Click();
    EXPECT_EQ(win.text(Control::Label8), kNoSequenceToAnalyse);
    weave("1");
    EXPECT_EQ(win.text(Control::Label8), kEnterSequenceFirst);
}

// A successful check empties Label8 but leaves its colour, so blue survives. A failing check sets
// red.
TEST_F(Window, CheckAfterABlueMessage) {
    check("-1 -2 2 1");
    lom.Button2Click();
    ASSERT_EQ(win.label8Color(), kBlue);

    check(kSample0);
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.label8Color(), kBlue) << "a successful check sets no colour";

    lom.Button2Click();
    check("-1 -2 2 1");
    lom.Button2Click();
    ASSERT_EQ(win.label8Color(), kBlue);
    check("1 1");
    EXPECT_EQ(win.text(Control::Label8), "SEQUENCE INVALID:  check for +/- 1");
    EXPECT_EQ(win.label8Color(), kRed);
}

// TraceMode survives a check, Clear Input, a sample choice and a failed check. Only the trace-off
// code through Change weave turns it off.
TEST_F(Window, TraceModeOutlivesEveryReset) {
    weave(kTraceOnCode);
    ASSERT_EQ(st.TraceMode, "yes");
    check(kSample0);
    EXPECT_EQ(st.TraceMode, "yes");
    lom.Button6Click();
    EXPECT_EQ(st.TraceMode, "yes");
    choose(5);
    EXPECT_EQ(st.TraceMode, "yes");
    check("1 1");
    EXPECT_EQ(st.TraceMode, "yes");

    weave(kTraceOffCode);
    EXPECT_EQ(st.TraceMode, "no");
    check(kSample0);
    lom.Button6Click();
    choose(0);
    EXPECT_EQ(st.TraceMode, "no");
}

// The result of one analysis, as the user sees it.
struct Outcome {
    // The parts of one analysis that the user sees. The test below compares them across windows.
    std::string message;
    int colour;
    std::string seq;
    int maxLabel;
    bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "{'" << o.message << "' colour " << o.colour << ", SeqMemo '" << o.seq << "', MaxLabel " << o.maxLabel
        << "}";
}

// Check, then Analyse. The check must reset RepeatSeen to 0, so every analysis starts from an
// empty ring.
Outcome checkAndAnalyse(PlainModel& win, TLOM01& lom, const std::string& seq) {
    win.setText(Control::Inputpanel, seq);
    lom.Button1Click();
    EXPECT_EQ(lom.state().RepeatSeen, 0) << "the check starts a fresh ring";
    lom.Button2Click();
    return {win.text(Control::Label8), win.label8Color(), win.text(Control::SeqMemo), lom.state().MaxLabel};
}

// Its analysis sees a repetition (RepeatSeen 1). The remaining sequence carries labels 10, 11 and
// 12, above the figure's own largest label of 8.
const std::string kRepeating = "-5 -6 -3 1 6 2 -7 3 4 5 -8 -4 -1 8 -2 7";
const std::string kWorked = "1 2 3 -1 4 -5 -2 -4 5 -3";

// The same figure analysed again must give the same Outcome, and so must each later figure,
// compared with a fresh window. This shows nothing carries over from earlier analyses.
TEST_F(Window, ResetGivesEveryAnalysisAFreshRing) {
    const Outcome repeating = checkAndAnalyse(win, lom, kRepeating);
    EXPECT_EQ(repeating.message, kTryWeave);
    EXPECT_EQ(repeating.seq, "-5 -6 -12 10 6 2 -7 12 11 5 -8 -11 -10 8 -2 7 ");
    EXPECT_EQ(st.RepeatSeen, 1);

    // The same sequence again, after its own ring has seen a repetition.
    EXPECT_EQ(checkAndAnalyse(win, lom, kRepeating), repeating);
    EXPECT_EQ(st.RepeatSeen, 1);

    // Other figures after it give what they give in a fresh window.
    for (const std::string& seq : {kWorked, kSample0, std::string("-1 -2 2 1"), kRepeating}) {
        // Each figure gets a new window running FormCreate. Its result is what the shared window
        // must match.
        SCOPED_TRACE(seq);
        PlainModel freshWin;
        TLOM01 fresh{freshWin};
        fresh.FormCreate();
        const Outcome expected = checkAndAnalyse(freshWin, fresh, seq);
        EXPECT_EQ(checkAndAnalyse(win, lom, seq), expected);
    }
    // The largest label in kWorked is 5, yet MaxLabel ends at 9. The fresh window gives that same
    // 9.
    EXPECT_EQ(checkAndAnalyse(win, lom, kWorked), (Outcome{kUnravels, kBlue, "", 9}));
    const Outcome sample0 = checkAndAnalyse(win, lom, kSample0);
    EXPECT_EQ(sample0.message, kTryWeave);
    EXPECT_EQ(sample0.colour, kRed);
    EXPECT_EQ(sample0.seq, "3 -2 1 -3 2 -1 ");
}

// ---------------------------------------------------------------------------
// The sample list and its catalogue.

TEST(SampleList, ItemTextsExactly) {
    // Index 4 is an empty item. Every later item therefore sits one place after its catalogue
    // entry.
    const std::vector<std::string> expected = {
        "LOM Figure 1            - see Documentation",
        "LOM Figure 2",
        "LOM Figure 3",
        "Bagobo Diamonds         - Halde:45 (with error)",
        "",
        "Opening A               - Halde:11",
        "Jacob's Ladder          - Halde:24",
        "Seven Stars             - Halde:57",
        "Egarawinago             - Halde:370 (corrected)",
        "Quarnby 43              - ORVEX 5:234",
        "5-strand Evolving Star  - ORVEX 5:269",
        "Blind Snake             - ORVEX 9:167",
        "Mammoth                 - ORVEX 10:151",
    };
    ASSERT_EQ(kSampleItems.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(std::string(kSampleItems[i]), expected[i]) << i;
}

// terms is the expected CSlen, and crossings the expected MaxLabel and DesignMaxLabel. remains is
// SeqMemo after Analyse, which is empty when the figure unravels.
struct Sample {
    int item;
    std::string text;
    std::string sequence;
    int terms;
    int crossings;
    std::string message;  // of Analyse Sequence right after Check Input
    std::string remains;  // SeqMemo afterwards
};
void PrintTo(const Sample& s, std::ostream* os) { *os << "item " << s.item; }

// Combines the Window fixture with one Sample parameter per catalogue entry.
class Samples : public Window, public ::testing::WithParamInterface<Sample> {};

// Catalogue entry k belongs to item k, or k + 1 past the empty item 4.
int entryOf(int item) { return item < kEmptySampleItem ? item : item - 1; }

TEST_P(Samples, CatalogueEntryLoadsChecksAndAnalyses) {
    const Sample& s = GetParam();
    // The list text, the catalogue name and the sequence must all agree for the item.
    EXPECT_EQ(std::string(kSampleItems[static_cast<std::size_t>(s.item)]), s.text);
    const SampleEntry& entry = kSampleCatalogue[static_cast<std::size_t>(entryOf(s.item))];
    EXPECT_EQ(std::string(entry.name), s.text);
    EXPECT_EQ(std::string(entry.sequence), s.sequence);

    // Earlier work that the choice discards.
    check("1 -1");
    type(Control::Edit2, "1");
    type(Control::Inputpanel, "typed but not checked");
    win.setText(Control::Label8, "earlier message");

    // Choosing loads the sequence into Inputpanel and LastInput and empties the rest, but does not
    // check it (CSlen 0).
    choose(s.item);
    EXPECT_EQ(win.text(Control::Inputpanel), s.sequence);
    EXPECT_EQ(st.LastInput, s.sequence);
    EXPECT_EQ(win.text(Control::SeqMemo), "");
    EXPECT_EQ(win.text(Control::Edit2), "");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(st.CSlen, 0);

    // A valid figure has each crossing twice, so CSlen is twice the crossing count. SeqMemo echoes
    // the sequence with a trailing space.
    lom.Button1Click();
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(st.CSlen, s.terms);
    EXPECT_EQ(win.text(Control::SeqMemo), s.sequence + " ");
    EXPECT_EQ(st.MaxLabel, s.crossings);
    EXPECT_EQ(st.DesignMaxLabel, s.crossings);
    EXPECT_EQ(win.text(Control::Samples), s.text) << "an unchanged sample keeps its name";

    lom.Button2Click();
    EXPECT_EQ(win.text(Control::Label8), s.message);
    // Blue goes with the "unravels" message and red with the rest.
    EXPECT_EQ(win.label8Color(), s.message == kUnravels ? kBlue : kRed);
    EXPECT_EQ(win.text(Control::SeqMemo), s.remains);
}

// Item 4 has no entry here because it loads nothing. Test names come from the item number, for
// example item_12.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Samples,
    ::testing::Values(
    Sample{0, "LOM Figure 1            - see Documentation",
           "3 -4 -5 -2 1 -3 4 5 2 -1",
           10, 5, kTryWeave, "3 -2 1 -3 2 -1 "},
    Sample{1, "LOM Figure 2",
           "1 -2 3 -4 -5 6 -7 -8 9 -10 11 -12 2 -1 -13 14 -15 -16 17 -9 8 7 -6 5 4 -3 10 -11 12 -17 16 15 -14 13",
           34, 17, kTryWeave, "9 -10 11 -12 17 -9 10 -11 12 -17 "},
    Sample{2, "LOM Figure 3",
           "1 -2 -3 4 5 -6 7 -8 -9 10 -11 3 -4 -5 6 11 2 -1 -12 9 8 -7 -10 12",
           24, 12, kUnravels, ""},
    Sample{3, "Bagobo Diamonds         - Halde:45 (with error)",
           "1 -2 -3 -4 -5 3 6 7 -8 9 10 -11 -12 13 14 -15 -16 -17 18 19 17 20 -21 -22 23 -24 25 8 -7 -6 2 26 4 5"
         " -26 -1 -27 28 -9 -25 24 12 -13 -23 22 21 29 -18 -19 -29 -20 16 15 -14 11 -10 -28 27",
           58, 29, kTryWeave, "-31 10 -24 31 -9 24 -10 9 "},
    Sample{5, "Opening A               - Halde:11",
           "-1 -2 2 1",
           4, 2, kUnravels, ""},
    Sample{6, "Jacob's Ladder          - Halde:24",
           "-1 2 -3 4 5 -6 7 -8 -9 10 -11 -12 13 14 -15 16 -17 18 -4 3 19 -20 -2 1 21 -22 23 24 -25 -26 27 17 "
         "-16 -13 12 11 -10 9 8 -7 -14 15 6 -5 -18 -27 26 -19 20 25 -24 -23 22 -21",
           54, 27, kUnravels, ""},
    Sample{7, "Seven Stars             - Halde:57",
           "1 -2 -3 4 5 6 -7 8 9 10 -11 12 13 -14 15 16 -17 -18 -19 20 -21 -22 23 24 -25 26 -27 28 -29 -1 2 30 "
         "14 -13 31 -32 33 -34 -6 -35 36 7 -8 -37 -38 39 -10 11 40 -41 -16 17 44 -45 22 -23 -24 -46 47 25 -26 "
         "-48 -20 19 -28 29 -43 42 -30 3 -4 -31 32 -5 35 -36 37 38 -39 -9 34 -33 -12 -40 41 -15 -42 43 18 -44 "
         "45 21 46 -47 48 27",
           96, 48, kUnravels, ""},
    Sample{8, "Egarawinago             - Halde:370 (corrected)",
           "-1 2 3 -4 -5 6 -7 8 9 -10 -11 12 13 14 -15 16 -6 17 -2 1 18 -19 -8 -20 -14 21 22 -23 -12 11 10 -24 "
         "20 -25 -16 5 4 -3 -17 -26 19 -9 24 -13 23 -22 -21 15 25 7 26 -18",
           52, 26, kUnravels, ""},
    Sample{9, "Quarnby 43              - ORVEX 5:234",
           "1 -2 3 -4 5 -6 7 -8 9 -10 11 -12 13 -14 -15 16 -17 15 14 -13 -16 17 18 19 -20 21 -22 23 -24 22 10 -9"
         " -23 24 25 26 -27 28 -29 30 -31 29 6 -5 -30 31 32 33 -34 35 -36 37 -38 36 2 -1 -37 38 -39 40 -41 34 "
         "-33 42 -43 27 -26 44 -45 20 -19 46 -47 -48 49 47 -46 -50 48 -49 50 -18 12 -11 -21 -51 52 45 -44 -53 "
         "51 -52 53 -25 8 -7 -28 -54 55 43 -42 -56 54 -55 56 -32 4 -3 -35 -57 58 41 -40 -59 57 -58 59 39",
           118, 59, kUnravels, ""},
    Sample{10, "5-strand Evolving Star  - ORVEX 5:269",
           "1 2 -3 4 -5 6 7 -8 9 3 -10 11 -12 13 14 -15 16 17 -11 18 -19 20 21 -22 8 5 -23 19 -24 25 26 -14 27 "
         "28 -13 29 -25 30 -31 -1 -30 32 -20 33 -6 -7 34 -21 -32 24 -35 12 -36 -37 15 -26 -29 35 -18 38 -4 -9 "
         "22 -34 -33 23 -38 10 -39 -16 37 -27 -28 36 -17 39 -2 31",
           78, 39, kUnravels, ""},
    Sample{11, "Blind Snake             - ORVEX 9:167",
           "-1 2 -3 4 5 -6 7 -8 -9 10 11 -12 -13 9 8 -7 -14 -15 16 17 -18 -19 -20 21 -4 3 22 23 -24 25 -26 27 "
         "-28 29 -23 30 31 20 -32 14 -10 13 33 -34 -17 18 35 -36 -25 26 37 -38 39 -22 40 -31 19 -41 15 -11 12 "
         "-33 34 -16 41 32 6 -5 -21 -40 -30 -35 36 24 -29 -39 -2 1 42 -37 -27 28 38 -42",
           84, 42, kUnravels, ""},
    Sample{12, "Mammoth                 - ORVEX 10:151",
           "-1 2 3 -4 5 -6 7 -8 -9 10 11 -12 13 -14 15 -16 -17 18 -18 17 19 -20 21 1 -2 22 23 -24 -25 -3 4 -26 "
         "14 -13 -27 -28 -29 -7 8 9 -10 29 6 -5 28 -11 12 27 26 25 30 -23 16 -15 24 -30 -22 -19 20 -21",
           60, 30, kUnravels, ""}),
    [](const ::testing::TestParamInfo<Sample>& info) { return "item_" + std::to_string(info.param.item); });

// Indexes that load nothing: 4 is the empty item, -1 means no selection, and 13 lies past the 13
// items.
class NothingLoaded : public Window, public ::testing::WithParamInterface<int> {};

// Earlier checked work and unchecked typing are set up first. Choosing such an index must still
// empty the input, LastInput, the memos and CSlen.
TEST_P(NothingLoaded, InputStaysEmpty) {
    check(kSample0);
    weave("1");
    type(Control::Inputpanel, "1 -1");

    choose(GetParam());
    EXPECT_EQ(win.text(Control::Inputpanel), "");
    EXPECT_EQ(st.LastInput, "");
    EXPECT_EQ(win.text(Control::SeqMemo), "");
    EXPECT_EQ(win.text(Control::WeaveMemo), "");
    EXPECT_EQ(st.CSlen, 0);

    // With nothing loaded, the check shows the enter prompt in red.
    lom.Button1Click();
    EXPECT_EQ(win.text(Control::Label8), kEnterPrompt);
    EXPECT_EQ(win.label8Color(), kRed);
}

INSTANTIATE_TEST_SUITE_P(Indexes, NothingLoaded, ::testing::Values(4, -1, 13));

// Choosing the same sample again throws away a red analysis and its weave list. It keeps
// TraceMode, MaxLabel and DesignMaxLabel.
TEST_F(Window, ChoosingDiscardsAnalysisAndWeave) {
    choose(0);
    check(kSample0);
    weave(kTraceOnCode);
    weave("5");
    lom.Button2Click();
    ASSERT_EQ(win.text(Control::Label8), kTryWeave);
    const int maxLabel = st.MaxLabel;

    choose(0);
    EXPECT_EQ(win.text(Control::Inputpanel), kSample0);
    EXPECT_EQ(win.text(Control::SeqMemo), "");
    EXPECT_EQ(win.text(Control::WeaveMemo), "");
    EXPECT_EQ(win.text(Control::Label8), "");
    // Label8 is emptied but keeps the red that the analysis left.
    EXPECT_EQ(win.label8Color(), kRed);
    EXPECT_EQ(st.CSlen, 0);
    EXPECT_EQ(st.WeaveDoneCount, 0);
    EXPECT_EQ(st.WeaveText, "");
    EXPECT_EQ(st.RepeatSeen, 0);
    EXPECT_EQ(st.MaxLabel, maxLabel);
    EXPECT_EQ(st.DesignMaxLabel, 5);
    EXPECT_EQ(st.TraceMode, "yes");

    // The weave list starts afresh: crossing 5 can be reversed again.
    lom.Button1Click();
    weave("5");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.text(Control::WeaveMemo), "5 ");
    EXPECT_EQ(win.text(Control::SeqMemo), "3 -4 5 -2 1 -3 4 -5 2 -1 ");

    // A blue message goes too, and its colour stays.
    choose(5);
    lom.Button1Click();
    lom.Button2Click();
    ASSERT_EQ(win.label8Color(), kBlue);
    choose(0);
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.label8Color(), kBlue);
    EXPECT_EQ(win.text(Control::Inputpanel), kSample0);
}

// Samples keeps the chosen name only while Inputpanel still matches LastInput. Checking twice
// leaves it unchanged.
TEST_F(Window, CheckKeepsTheSampleNameOnlyWhileTheTextIsUnchanged) {
    const std::string opening = "Opening A               - Halde:11";
    choose(5);
    EXPECT_EQ(win.text(Control::Samples), opening);
    EXPECT_EQ(st.LastInput, "-1 -2 2 1");
    lom.Button1Click();
    lom.Button1Click();
    EXPECT_EQ(win.text(Control::Samples), opening);
    EXPECT_EQ(win.text(Control::SeqMemo), "-1 -2 2 1 ");

    // A single trailing space makes the text differ from "-1 -2 2 1". The check still passes, but
    // it empties the name and stores the new text in LastInput.
    check("-1 -2 2 1 ");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.text(Control::Samples), "");
    EXPECT_EQ(st.LastInput, "-1 -2 2 1 ");

    // Choosing again restores both the name and the exact catalogue text.
    choose(5);
    EXPECT_EQ(st.LastInput, "-1 -2 2 1");
    EXPECT_EQ(win.text(Control::Samples), opening);

    // An edit that fails the check empties the name as well.
    check("-1 -2 2");
    EXPECT_EQ(win.text(Control::Label8),
              "SEQUENCE INVALID:  check for +/- 1;  check that Enter, alphabetic, etc not present in sequence");
    EXPECT_EQ(win.text(Control::Samples), "");
    EXPECT_EQ(st.LastInput, "-1 -2 2");
}

}  // namespace
}  // namespace cw
