// The state invariants: each rule catches a state that breaks it, and all of
// them hold after every handler on the built-in samples.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/figure_state.h"
#include "core/invariants.h"
#include "core/plain_model.h"
#include "ui/catalogue.h"
#include "ui/lom01.h"

namespace cw {
namespace {

// Copies the catalogue's sample texts into the vector the plain model takes for its Samples list.
std::vector<std::string> sampleItems() { return {kSampleItems.begin(), kSampleItems.end()}; }

// A window with sample 0 checked and the weave of crossing 3 reversed, so
// that the sequence, the displays and the weave lists all hold something.
struct Checked {
    PlainModel win;
    // The application is bound to this model, so its handlers read and write the same controls the
    // test inspects.
    TLOM01 app{win};
    // Order matters: FormCreate prepares the window, the samples are loaded and 0 selected,
    // SamplesChange brings that sample into the input panel, Check Input stores it, and only then
    // can crossing 3 be reversed.
    Checked() {
        app.FormCreate();
        win.setSamplesItems(sampleItems());
        win.selectSample(0);
        app.SamplesChange();
        app.Button1Click();
        win.setText(Control::Edit2, "3");
        app.Button4Click();
    }
    // Returns the application's own state by reference, so a corruption applied through it is seen
    // by CheckInvariants.
    FigureState& st() { return app.state(); }
};

struct Corruption {
    const char* name;
    // Receives the live state and window and breaks one rule in place.
    std::function<void(FigureState&, PlainModel&)> apply;
    std::string expected;  // a part of the description of the broken rule
};

void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

class InvariantCatches : public ::testing::TestWithParam<Corruption> {};

// The two asserts first prove the untouched state valid with a non-empty weave list, so any
// message afterwards comes from the corruption alone.
TEST_P(InvariantCatches, BrokenStateIsNamed) {
    Checked f;
    ASSERT_EQ(CheckInvariants(f.st(), f.win), "") << "the starting state must be valid";
    ASSERT_EQ(f.win.text(Control::WeaveMemo), "3 ");
    GetParam().apply(f.st(), f.win);
    const std::string err = CheckInvariants(f.st(), f.win);
    // Only a part of the message is matched. On the sequence below, setting position 0 to 3 puts 3
    // at 0 and 5 with one sign; setting position 1 to 3 makes label 3 occur three times; swapping
    // positions 0 and 1 puts -3 at 1 and 3 at 5 with three terms between.
    EXPECT_NE(err.find(GetParam().expected), std::string::npos) << "got: \"" << err << "\"";
}

// The checked sample 0 with crossing 3 reversed: -3 -4 -5 -2 1 3 4 5 2 -1.
INSTANTIATE_TEST_SUITE_P(
    Table, InvariantCatches,
    ::testing::Values(
        Corruption{"NegativeLength", [](FigureState& s, PlainModel&) { s.CSlen = -1; }, "CSlen -1 outside"},
        Corruption{"LengthOver400", [](FigureState& s, PlainModel&) { s.CSlen = 401; }, "CSlen 401 outside"},
        Corruption{"LastIdxStale", [](FigureState& s, PlainModel&) { s.LastIdx = 8; }, "LastIdx 8 is not CSlen - 1"},
        Corruption{"LastIdxAfterShrink",
                   [](FigureState& s, PlainModel& w) {
                       s.CSlen = 8;  // drop "2 -1": labels 1 and 2 lose a term each
                       // SeqMemo is rebuilt from the shortened sequence so it stays in step, and
                       // the stale LastIdx of 9 is what the rule reports.
                       w.setText(Control::SeqMemo, SequenceText(s));
                   },
                   "LastIdx 9 is not CSlen - 1"},
        Corruption{"ZeroTerm", [](FigureState& s, PlainModel&) { s.Terms[4] = 0; }, "term 0 at position 4"},
        Corruption{"SameSignTwice", [](FigureState& s, PlainModel&) { s.Terms[0] = 3; },
                   "label 3 has the same sign at positions 0 and 5"},
        Corruption{"LabelThreeTimes", [](FigureState& s, PlainModel&) { s.Terms[1] = 3; }, "label 3 occurs 3 times"},
        Corruption{"LabelOnce", [](FigureState& s, PlainModel&) { s.Terms[1] = 7; }, "label 4 occurs 1 times"},
        Corruption{"OddGap",
                   [](FigureState& s, PlainModel&) { std::swap(s.Terms[0], s.Terms[1]); },
                   "odd number of terms between -3 (position 1) and 3 (position 5)"},
        Corruption{"OddGapAtTheEnd",
                   [](FigureState& s, PlainModel&) { std::swap(s.Terms[8], s.Terms[9]); },
                   "odd number of terms between 1 (position 4) and -1 (position 8)"},
        Corruption{"MaxLabelTooLow", [](FigureState& s, PlainModel&) { s.MaxLabel = 4; }, "label 5 exceeds MaxLabel 4"},
        Corruption{"SeqMemoStale", [](FigureState&, PlainModel& w) { w.setText(Control::SeqMemo, "3 -4 "); },
                   "SeqMemo \"3 -4 \" does not show"},
        Corruption{"SeqMemoWithoutSequence",
                   [](FigureState& s, PlainModel&) { s.CSlen = 0; }, "does not show the stored sequence \"\""},
        Corruption{"WeaveCountNegative", [](FigureState& s, PlainModel&) { s.WeaveCount = -1; }, "WeaveCount -1"},
        Corruption{"WeaveCountOver81", [](FigureState& s, PlainModel&) { s.WeaveCount = 82; }, "WeaveCount 82"},
        Corruption{"WeaveDoneCountOver81", [](FigureState& s, PlainModel&) { s.WeaveDoneCount = 82; },
                   "WeaveDoneCount 82"},
        Corruption{"WeaveDoneCountNegative", [](FigureState& s, PlainModel&) { s.WeaveDoneCount = -1; },
                   "WeaveDoneCount -1"},
        Corruption{"WeaveDoneGrewAlone", [](FigureState& s, PlainModel&) { s.WeaveDone[s.WeaveDoneCount++] = 5; },
                   "is not the list of WeaveDone \"3 5 \""},
        Corruption{"WeaveTextWithoutSpace", [](FigureState& s, PlainModel&) { s.WeaveText = "3"; },
                   "WeaveText \"3\" is not the list"},
        Corruption{"WeaveDoneChanged", [](FigureState& s, PlainModel&) { s.WeaveDone[0] = 4; },
                   "WeaveText \"3 \" is not the list of WeaveDone \"4 \""},
        Corruption{"WeaveMemoStale", [](FigureState&, PlainModel& w) { w.setText(Control::WeaveMemo, ""); },
                   "WeaveMemo \"\" differs from WeaveText \"3 \""},
        Corruption{"RepeatSeenTwo", [](FigureState& s, PlainModel&) { s.RepeatSeen = 2; }, "RepeatSeen 2"},
        Corruption{"RepeatSeenNegative", [](FigureState& s, PlainModel&) { s.RepeatSeen = -1; }, "RepeatSeen -1"},
        Corruption{"HistPosPastRing", [](FigureState& s, PlainModel&) { s.HistPos = 8; }, "HistPos 8"},
        Corruption{"TraceModeUnset", [](FigureState& s, PlainModel&) { s.TraceMode.clear(); }, "TraceMode \"\""},
        Corruption{"TraceModeOtherWord", [](FigureState& s, PlainModel&) { s.TraceMode = "Yes"; },
                   "TraceMode \"Yes\""}),
    [](const ::testing::TestParamInfo<Corruption>& info) { return std::string(info.param.name); });

TEST(Invariants, AcceptStatesTheyDoNotConstrain) {
    // LastIdx is meaningless without a sequence; labels from a Move 3 may lie
    // far above the design; the first and last term may be partners.
    PlainModel win;
    FigureState st;
    // An empty TraceMode breaks a rule, as TraceModeUnset shows, so a valid word is set first.
    st.TraceMode = "no";
    st.LastIdx = 57;
    EXPECT_EQ(CheckInvariants(st, win), "");

    // Partners 1000001 at 0 and -1000001 at 3 have two terms between them, an even gap, and
    // MaxLabel equals the largest label.
    st.Terms = {};
    const std::int32_t seq[] = {1000001, -7, 7, -1000001};
    for (int p = 0; p < 4; ++p) st.Terms[static_cast<std::size_t>(p)] = seq[p];
    st.CSlen = 4;
    st.LastIdx = 3;
    st.MaxLabel = 1000001;
    // SeqMemo has to show the stored terms, each followed by a space.
    win.setText(Control::SeqMemo, "1000001 -7 7 -1000001 ");
    EXPECT_EQ(CheckInvariants(st, win), "");
}

// Runs one handler and checks the invariants after it.
struct Driver {
    PlainModel win;
    TLOM01 app{win};
    // Each handler call is followed by a full invariant check labelled with the step name, so a
    // failure names the handler that left the bad state.
    void run(const char* what, const std::function<void(TLOM01&)>& handler) {
        handler(app);
        EXPECT_EQ(CheckInvariants(app.state(), win), "") << "after " << what;
    }
};

class InvariantsAfterHandlers : public ::testing::TestWithParam<int> {};

// One run per sample index, driving handlers in an order a user could take: Analyse before any
// sequence, a refused repeat weave, a second Analyse, Help, trace mode, a cancelled dialog, and
// Analyse and weave after Clear Input.
TEST_P(InvariantsAfterHandlers, EverySample) {
    const int item = GetParam();
    Driver d;
    d.run("FormCreate", [](TLOM01& a) { a.FormCreate(); });
    d.win.setSamplesItems(sampleItems());
    d.run("Analyse without sequence", [](TLOM01& a) { a.Button2Click(); });
    d.win.selectSample(item);
    d.run("SamplesChange", [](TLOM01& a) { a.SamplesChange(); });
    d.run("Check Input", [](TLOM01& a) { a.Button1Click(); });
    const int checkedLen = d.app.state().CSlen;
    // Reverse the lowest crossing of the design, then try it again (refused).
    d.win.setText(Control::Edit2, "1");
    d.run("weave 1", [](TLOM01& a) { a.Button4Click(); });
    d.win.setText(Control::Edit2, "1");
    d.run("weave 1 again", [](TLOM01& a) { a.Button4Click(); });
    // Reversing a crossing changes signs, not the number of terms, so the length stays as checked.
    EXPECT_EQ(d.app.state().CSlen, checkedLen);
    d.run("Analyse", [](TLOM01& a) { a.Button2Click(); });
    d.run("Analyse again", [](TLOM01& a) { a.Button2Click(); });
    d.win.setText(Control::Edit2, "2");
    d.run("weave 2 after the analysis", [](TLOM01& a) { a.Button4Click(); });
    d.run("Help", [](TLOM01& a) { a.Button5Click(); });

    // Trace mode on, the first dialog cancelled, on a fresh check.
    d.win.setText(Control::Edit2, "+");
    d.run("trace on", [](TLOM01& a) { a.Button4Click(); });
    d.run("Check Input again", [](TLOM01& a) { a.Button1Click(); });
    // The queued answer goes to the first dialog that trace-mode Analyse shows, cancelling it.
    d.win.queueAnswer(kDialogCancel);
    d.run("Analyse in trace mode", [](TLOM01& a) { a.Button2Click(); });
    d.run("Clear Input", [](TLOM01& a) { a.Button6Click(); });
    d.run("Analyse after Clear", [](TLOM01& a) { a.Button2Click(); });
    d.run("weave after Clear", [](TLOM01& a) { a.Button4Click(); });
}

// Generates one test per index from 0 up to, but not including, kSampleItemCount.
INSTANTIATE_TEST_SUITE_P(Samples, InvariantsAfterHandlers, ::testing::Range(0, kSampleItemCount));

TEST(InvariantsAfterHandlers, WeaveSeriesOnSampleZero) {
    // The weave entries of the documented example, with refusals in between.
    Driver d;
    d.run("FormCreate", [](TLOM01& a) { a.FormCreate(); });
    d.win.setText(Control::Inputpanel, "3 -4 -5 -2 1 -3 4 5 2 -1");
    d.run("Check Input", [](TLOM01& a) { a.Button1Click(); });
    // Accepted entries may name several crossings and carry extra spaces; the others are refused,
    // whether for a crossing already reversed, 0, a label the design lacks, 1000, a letter,
    // nothing, or a lone minus.
    for (const char* entry : {"3 5", "3", "5 4", " 4  1 ", "0 0", "6", "1000", "3 a", "", "-"}) {
        d.win.setText(Control::Edit2, entry);
        d.run(entry, [](TLOM01& a) { a.Button4Click(); });
    }
    EXPECT_EQ(d.win.text(Control::WeaveMemo), "3 5 4 1 ");
    // Reversing a crossing flips the sign of both its terms: labels 3, 5, 4 and 1 turn 3 -4 -5 -2
    // 1 -3 4 5 2 -1 into this, with label 2 untouched.
    EXPECT_EQ(d.win.text(Control::SeqMemo), "-3 4 5 -2 -1 3 -4 -5 2 1 ");
    d.run("Analyse", [](TLOM01& a) { a.Button2Click(); });
}

}  // namespace
}  // namespace cw
