// Change weave of: entry checks, reversal of crossings, the cumulative weave
// list, the trace codes and the limits of 81 crossings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "core/weave_change.h"

#include "tests/unit/window_texts.h"

namespace cw {
namespace {

using namespace test_texts;

// Ten terms with crossings 1 to 5, each label standing twice with opposite signs; most tests below
// start by checking it.
const std::string kSample = "3 -4 -5 -2 1 -3 4 5 2 -1";
const std::string kSampleSeq = "3 -4 -5 -2 1 -3 4 5 2 -1 ";

// Drives the free button handlers on one window model and one figure state, as the buttons would:
// Button1Click (Check Input), Button4Click (Change weave of, reading Edit2) and Button2Click
// (Analyse Sequence).
struct WeaveFixture : ::testing::Test {
    PlainModel win;
    FigureState st;

    void check(const std::string& input) {
        win.setText(Control::Inputpanel, input);
        Button1Click(st, win);
        // Check Input leaves Label8 empty only when it accepts the sequence; any message there is
        // reported as a fatal failure naming the input.
        ASSERT_EQ(win.text(Control::Label8), "") << "check of " << input;
    }
    void weave(const std::string& entry) {
        win.setText(Control::Edit2, entry);
        Button4Click(st, win);
    }
    void analyse() { Button2Click(st, win); }
};

// Everything a failed or empty weave change must leave as it was.
struct Snapshot {
    // Everything a weave change can touch, copied so that expectSame can compare each field after
    // a refused or empty entry.
    std::vector<int> terms;
    int cslen, lastIdx, maxLabel, designMaxLabel, doneCount, repeatSeen;
    std::vector<int> done;
    std::string weaveText, seqMemo, weaveMemo, traceMode;

    static Snapshot of(const FigureState& st, const PlainModel& win) {
        Snapshot s;
        // The whole Terms container is copied, not just its first CSlen places, so a write past
        // the end of the sequence is caught as well.
        s.terms.assign(st.Terms.begin(), st.Terms.end());
        s.cslen = st.CSlen;
        s.lastIdx = st.LastIdx;
        s.maxLabel = st.MaxLabel;
        s.designMaxLabel = st.DesignMaxLabel;
        s.doneCount = st.WeaveDoneCount;
        s.repeatSeen = st.RepeatSeen;
        // The whole WeaveDone list is copied for the same reason: places past WeaveDoneCount must
        // stay as they were.
        s.done.assign(st.WeaveDone.begin(), st.WeaveDone.end());
        s.weaveText = st.WeaveText;
        s.seqMemo = win.text(Control::SeqMemo);
        s.weaveMemo = win.text(Control::WeaveMemo);
        // TraceMode is kept so that the trace-code tests can allow exactly this one field to
        // change.
        s.traceMode = st.TraceMode;
        return s;
    }
    void expectSame(const Snapshot& o) const {
        EXPECT_EQ(terms, o.terms);
        EXPECT_EQ(cslen, o.cslen);
        EXPECT_EQ(lastIdx, o.lastIdx);
        EXPECT_EQ(maxLabel, o.maxLabel);
        EXPECT_EQ(designMaxLabel, o.designMaxLabel);
        EXPECT_EQ(doneCount, o.doneCount);
        EXPECT_EQ(repeatSeen, o.repeatSeen);
        EXPECT_EQ(done, o.done);
        EXPECT_EQ(weaveText, o.weaveText);
        EXPECT_EQ(seqMemo, o.seqMemo);
        EXPECT_EQ(weaveMemo, o.weaveMemo);
        EXPECT_EQ(traceMode, o.traceMode);
    }
};

// ---------------------------------------------------------------------------
// Entries refused (or accepted as an empty change) on the checked sample.

struct EntryCase {
    const char* name;
    std::string entry;
    std::string message;  // empty: accepted as a change of nothing
};
// gtest names each failing case by its name instead of printing the struct's bytes.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class WeaveEntryTable : public WeaveFixture, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(WeaveEntryTable, MessageAndNothingChanged) {
    const EntryCase& c = GetParam();
    // Once directly after the check, once with crossing 1 already reversed so
    // that the weave lists are not empty.
    for (const std::string earlier : {"", "1"}) {
        SCOPED_TRACE("earlier change: '" + earlier + "'");
        // Each round checks kSample again, which empties the weave lists, so the two rounds do not
        // see each other's changes.
        check(kSample);
        if (!earlier.empty()) {
            weave(earlier);
            ASSERT_EQ(win.text(Control::WeaveMemo), earlier + " ");
        }
        // TraceMode, a blue Label8 colour and a message are set beforehand so the test can tell
        // whether the entry replaced, cleared or kept each of them.
        st.TraceMode = "no";
        win.setLabel8Color(kBlue);
        win.setText(Control::Label8, "earlier message");
        const Snapshot before = Snapshot::of(st, win);

        weave(c.entry);

        // An entry accepted as a change of nothing clears both Label8 and Edit2 but keeps the
        // colour. A refusal writes its message in red and leaves the entry for correction.
        EXPECT_EQ(win.text(Control::Label8), c.message);
        // Whatever the outcome, no term, count, list or memo may change.
        Snapshot::of(st, win).expectSame(before);
        if (c.message.empty()) {
            EXPECT_EQ(win.text(Control::Edit2), "");
            EXPECT_EQ(win.label8Color(), kBlue) << "emptying the line keeps its colour";
        } else {
            EXPECT_EQ(win.text(Control::Edit2), c.entry) << "the entry stays for correction";
            EXPECT_EQ(win.label8Color(), kRed);
        }
    }
}

// Message fragments with their exact spaces, trailing ones included, since the window text is
// compared in full.
const std::string kInvalidInput = "INVALID INPUT:  ";
const std::string kOnce = " can only be changed once ";
const std::string kDesign = " not in the original design ";

// An empty entry asks for crossings, while blanks are accepted as changing nothing. "3 003" is a
// repeat, so leading zeros are dropped before repeats are sought. "0" alone is refused as zero,
// but "0 0" is refused as a repeat. "0005" has four digits and passes the limit, so the limit
// counts digits, not value. A tab or "\r" is reported as the first bad character, and a non-ASCII
// character is reported whole, both of its bytes.
INSTANTIATE_TEST_SUITE_P(
    Entries, WeaveEntryTable,
    ::testing::Values(
        EntryCase{"empty", "", "ENTER CROSSINGS for change of weave"},
        EntryCase{"spaces_only", "   ", ""},
        EntryCase{"single_space", " ", ""},
        EntryCase{"repeated", "3 3", "INVALID ENTRY: crossing 3" + kOnce},
        EntryCase{"repeated_apart", "2 4 3 4", "INVALID ENTRY: crossing 4" + kOnce},
        EntryCase{"repeated_with_leading_zero", "3 003", "INVALID ENTRY: crossing 3" + kOnce},
        EntryCase{"outside_design", "6", "INVALID ENTRY: crossing 6" + kDesign},
        EntryCase{"outside_design_large", "2 999", "INVALID ENTRY: crossing 999" + kDesign},
        EntryCase{"zero", "0", "INVALID ENTRY: 0 not allowed"},
        EntryCase{"zero_after_valid", "3 0", "INVALID ENTRY: 0 not allowed"},
        EntryCase{"zero_twice", "0 0", "INVALID ENTRY: crossing 0" + kOnce},
        EntryCase{"four_digits", "1000", "Keep each value entered under 1000"},
        EntryCase{"four_digits_leading_zeros", "0005", "Keep each value entered under 1000"},
        EntryCase{"four_digits_after_valid", "2 12345", "Keep each value entered under 1000"},
        EntryCase{"letter", "3 a", kInvalidInput + "a not allowed"},
        EntryCase{"minus", "-3", kInvalidInput + "- not allowed"},
        EntryCase{"vertical_bar", "3|", kInvalidInput + "| not allowed"},
        EntryCase{"plus_after_crossing", "3 +", kInvalidInput + "+ not allowed"},
        EntryCase{"tab", "3\t4", kInvalidInput + "\t not allowed"},
        EntryCase{"line_break", "3\r\n4", kInvalidInput + "\r not allowed"},
        EntryCase{"non_ascii", "3 \xC3\xA9", kInvalidInput + "\xC3\xA9 not allowed"},
        // The checks run in a fixed order: the first failing one decides.
        EntryCase{"character_before_digits", "1000 a", kInvalidInput + "a not allowed"},
        EntryCase{"first_bad_character", "3 x-", kInvalidInput + "x not allowed"},
        EntryCase{"repeat_before_design", "6 3 3", "INVALID ENTRY: crossing 3" + kOnce},
        EntryCase{"design_before_zero", "0 6", "INVALID ENTRY: crossing 6" + kDesign},
        EntryCase{"first_outside_design", "7 6", "INVALID ENTRY: crossing 7" + kDesign}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Successful changes, one after the other.

TEST_F(WeaveFixture, SuccessiveChangesAccumulate) {
    // Later entries add to what earlier ones reversed until the next Check Input.
    check(kSample);
    win.setLabel8Color(kBlue);

    // Reversing 3 and 5 negates both terms of each: "3 … -3" becomes "-3 … 3" and "-5 … 5" becomes
    // "5 … -5". Two crossings are counted as done, and the length stays 10.
    weave("3 5");
    EXPECT_EQ(win.text(Control::SeqMemo), "-3 -4 5 -2 1 3 4 -5 2 -1 ");
    EXPECT_EQ(win.text(Control::WeaveMemo), "3 5 ");
    EXPECT_EQ(st.WeaveText, "3 5 ");
    EXPECT_EQ(win.text(Control::Edit2), "");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.label8Color(), kBlue);
    EXPECT_EQ(st.WeaveDoneCount, 2);
    EXPECT_EQ(st.CSlen, 10);

    // A crossing reversed by an earlier entry gets its own message, distinct from the "only once"
    // of a repeat within one entry.
    weave("3");
    EXPECT_EQ(win.text(Control::Label8), "INVALID ENTRY: weave already changed at crossing 3");
    EXPECT_EQ(win.label8Color(), kRed);
    EXPECT_EQ(win.text(Control::Edit2), "3");
    EXPECT_EQ(win.text(Control::SeqMemo), "-3 -4 5 -2 1 3 4 -5 2 -1 ");

    // The whole entry is refused when any of its crossings was done before, so 4 stays unreversed
    // although it is valid on its own.
    weave("5 4");
    EXPECT_EQ(win.text(Control::Label8), "INVALID ENTRY: weave already changed at crossing 5");
    EXPECT_EQ(win.text(Control::Edit2), "5 4");
    EXPECT_EQ(win.text(Control::SeqMemo), "-3 -4 5 -2 1 3 4 -5 2 -1 ") << "crossing 4 is not reversed";
    EXPECT_EQ(win.text(Control::WeaveMemo), "3 5 ");
    EXPECT_EQ(st.WeaveDoneCount, 2);

    // Spaces around and between labels are ignored. 4 and 1 are appended in entry order after 3
    // and 5, giving four done, and neither the length nor either maximum label changes.
    weave(" 4  1 ");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.text(Control::Edit2), "");
    EXPECT_EQ(win.text(Control::WeaveMemo), "3 5 4 1 ");
    EXPECT_EQ(win.text(Control::SeqMemo), "-3 4 5 -2 -1 3 -4 -5 2 1 ");
    EXPECT_EQ(st.WeaveDoneCount, 4);
    EXPECT_EQ((std::vector<int>(st.WeaveDone.begin(), st.WeaveDone.begin() + 4)), (std::vector<int>{3, 5, 4, 1}));
    EXPECT_EQ(st.CSlen, 10);
    EXPECT_EQ(st.LastIdx, 9);
    EXPECT_EQ(st.MaxLabel, 5);
    EXPECT_EQ(st.DesignMaxLabel, 5);

    // A new check starts the lists afresh: crossing 3 can be reversed again.
    check(kSample);
    // The new check emptied WeaveMemo and restored the sample's signs, so reversing 3 now flips
    // only its two terms.
    EXPECT_EQ(win.text(Control::WeaveMemo), "");
    weave("3");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.text(Control::WeaveMemo), "3 ");
    EXPECT_EQ(win.text(Control::SeqMemo), "-3 -4 -5 -2 1 3 4 5 2 -1 ");
}

// "005 02" is read as 5 and 2: at most three digits, so within the limit, and listed without their
// zeros.
TEST_F(WeaveFixture, LeadingZerosAreDroppedInTheList) {
    check(kSample);
    weave("005 02");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.text(Control::WeaveMemo), "5 2 ");
    EXPECT_EQ(win.text(Control::SeqMemo), "3 -4 5 2 1 -3 4 -5 -2 -1 ");
}

// With all five crossings reversed, every term of the sample changes sign, e.g. the first term 3
// becomes -3 and the last -1 becomes 1.
TEST_F(WeaveFixture, EveryCrossingOfTheDesignAtOnce) {
    check(kSample);
    weave("5 4 3 2 1");
    EXPECT_EQ(win.text(Control::SeqMemo), "-3 4 5 2 -1 3 -4 -5 -2 1 ");
    EXPECT_EQ(win.text(Control::WeaveMemo), "5 4 3 2 1 ");
    EXPECT_EQ(st.CSlen, 10);
}

// ---------------------------------------------------------------------------
// Trace codes.

struct TraceCase {
    const char* name;
    bool stored;          // a sequence is checked first
    std::string before;   // TraceMode before the entry
    std::string entry;
    std::string after;    // TraceMode afterwards
    std::string message;  // empty for a code
};
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class TraceCodeTable : public WeaveFixture, public ::testing::WithParamInterface<TraceCase> {};

// An entry that is exactly one trace code switches TraceMode, whether or not a sequence is stored.
// Like an empty change, it clears Edit2 and keeps the colour. Any other entry containing a code
// character is an ordinary entry.
TEST_P(TraceCodeTable, SwitchesOrIsAnOrdinaryEntry) {
    const TraceCase& c = GetParam();
    if (c.stored) check(kSample);
    st.TraceMode = c.before;
    win.setLabel8Color(kBlue);
    win.setText(Control::Label8, "earlier message");
    Snapshot before = Snapshot::of(st, win);

    weave(c.entry);

    EXPECT_EQ(st.TraceMode, c.after);
    EXPECT_EQ(win.text(Control::Label8), c.message);
    // Only TraceMode may differ from the earlier snapshot, and only to the expected value.
    before.traceMode = c.after;
    Snapshot::of(st, win).expectSame(before);
    if (c.message.empty()) {
        EXPECT_EQ(win.text(Control::Edit2), "");
        EXPECT_EQ(win.label8Color(), kBlue);
    } else {
        EXPECT_EQ(win.text(Control::Edit2), c.entry);
        EXPECT_EQ(win.label8Color(), kRed);
    }
}

// A code with a space or doubled is an ordinary entry. With a sequence stored it is refused for
// its first bad character, which is the code itself. Without one, the no-sequence message comes
// first.
INSTANTIATE_TEST_SUITE_P(
    Codes, TraceCodeTable,
    ::testing::Values(
        TraceCase{"on_with_sequence", true, "no", kTraceOnCode, "yes", ""},
        TraceCase{"off_with_sequence", true, "yes", kTraceOffCode, "no", ""},
        TraceCase{"on_without_sequence", false, "no", kTraceOnCode, "yes", ""},
        TraceCase{"off_without_sequence", false, "yes", kTraceOffCode, "no", ""},
        TraceCase{"on_when_on", true, "yes", kTraceOnCode, "yes", ""},
        TraceCase{"space_before_on", true, "no", std::string(" ") + kTraceOnCode, "no",
                  kInvalidInput + kTraceOnCode + " not allowed"},
        TraceCase{"space_after_off", true, "yes", std::string(kTraceOffCode) + " ", "yes",
                  kInvalidInput + kTraceOffCode + " not allowed"},
        TraceCase{"on_twice", true, "no", std::string(kTraceOnCode) + kTraceOnCode, "no",
                  kInvalidInput + kTraceOnCode + " not allowed"},
        TraceCase{"space_before_on_no_sequence", false, "no", std::string(" ") + kTraceOnCode, "no", kEnterSequenceFirst},
        TraceCase{"space_before_off_no_sequence", false, "yes", std::string(" ") + kTraceOffCode, "yes",
                  kEnterSequenceFirst}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.name); });

// One character, neither a blank nor a digit, and the two codes different, so no code can also be
// read as a list of crossings or as blanks.
TEST(TraceCodes, AreSingleNonDigitNonSpaceCharacters) {
    for (const std::string code : {kTraceOnCode, kTraceOffCode}) {
        ASSERT_EQ(code.size(), 1u);
        EXPECT_FALSE(code[0] == ' ' || (code[0] >= '0' && code[0] <= '9')) << code;
    }
    EXPECT_NE(std::string(kTraceOnCode), std::string(kTraceOffCode));
}

// ---------------------------------------------------------------------------
// No sequence stored.

class NoSequenceTable : public WeaveFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(NoSequenceTable, AskForACheckFirst) {
    // Before any check, and after a failed check that followed a good one.
    for (bool failedCheck : {false, true}) {
        SCOPED_TRACE(failedCheck ? "after a failed check" : "before any check");
        // The check of "1 1" fails and sets CSlen to 0, so the figure stored by the earlier check
        // no longer counts.
        if (failedCheck) {
            check(kSample);
            win.setText(Control::Inputpanel, "1 1");
            Button1Click(st, win);
            ASSERT_EQ(st.CSlen, 0);
        }
        win.setLabel8Color(kBlue);
        weave(GetParam());
        // Every entry gets this same message, even those that would otherwise be prompted for,
        // accepted or refused on their own, so the stored-figure test runs before any entry check.
        EXPECT_EQ(win.text(Control::Label8), kEnterSequenceFirst);
        EXPECT_EQ(win.label8Color(), kRed);
        EXPECT_EQ(win.text(Control::Edit2), GetParam());
        EXPECT_EQ(win.text(Control::SeqMemo), "");
        EXPECT_EQ(win.text(Control::WeaveMemo), "");
        EXPECT_EQ(st.WeaveDoneCount, 0);
        EXPECT_EQ(st.CSlen, 0);
    }
}

// One entry of each kind that meets a different check when a sequence is stored.
INSTANTIATE_TEST_SUITE_P(Entries, NoSequenceTable, ::testing::Values("3", "", "   ", "0", "abc", "1000", "3 3"));

// ---------------------------------------------------------------------------
// After an analysis.

TEST_F(WeaveFixture, CrossingRemovedByAnAnalysisIsNotInTheSequence) {
    check(kSample);
    analyse();
    // The analysis cancels crossings 4 and 5 of the sample, leaving six terms with labels 1 to 3.
    ASSERT_EQ(win.text(Control::SeqMemo), "3 -2 1 -3 2 -1 ");
    ASSERT_EQ(win.text(Control::Label8), kTryWeave);
    const Snapshot before = Snapshot::of(st, win);

    // 4 and 5 lie inside the design (at most 5) but no longer in the sequence. "4 0" and "0 5"
    // name the missing crossing, while "1 0" names the zero, so the presence check runs before the
    // zero check. 6 stays outside the design.
    const struct {
        std::string entry, message;
    } refused[] = {
        {"4", "INVALID ENTRY: crossing 4 not in the Sequence "},
        {"1 5", "INVALID ENTRY: crossing 5 not in the Sequence "},
        {"4 0", "INVALID ENTRY: crossing 4 not in the Sequence "},
        {"0 5", "INVALID ENTRY: crossing 5 not in the Sequence "},
        {"0", "INVALID ENTRY: 0 not allowed"},
        {"1 0", "INVALID ENTRY: 0 not allowed"},
        {"6", "INVALID ENTRY: crossing 6 not in the original design "},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE("entry '" + r.entry + "'");
        win.setLabel8Color(kBlue);
        weave(r.entry);
        EXPECT_EQ(win.text(Control::Label8), r.message);
        EXPECT_EQ(win.label8Color(), kRed);
        EXPECT_EQ(win.text(Control::Edit2), r.entry);
        Snapshot::of(st, win).expectSame(before);
    }

    // A crossing still present can be reversed in what the analysis left.
    weave("1");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.text(Control::SeqMemo), "3 -2 -1 -3 2 1 ");
    EXPECT_EQ(win.text(Control::WeaveMemo), "1 ");
    EXPECT_EQ(st.CSlen, 6);
}

// A label above DesignMaxLabel (29 here) counts as outside the design even when it stands in the
// sequence, as 31 does. Label 1, inside the design but cancelled by the analysis, is refused as
// not in the sequence.
TEST_F(WeaveFixture, LabelsAddedByMove3AreOutsideTheDesign) {
    // Bagobo Diamonds: the analysis leaves label 31, handed out by a Move 3.
    check("1 -2 -3 -4 -5 3 6 7 -8 9 10 -11 -12 13 14 -15 -16 -17 18 19 17 20 -21 -22 23 -24 25 8 -7 -6 2 26 4 5 "
          "-26 -1 -27 28 -9 -25 24 12 -13 -23 22 21 29 -18 -19 -29 -20 16 15 -14 11 -10 -28 27");
    analyse();
    ASSERT_EQ(win.text(Control::SeqMemo), "-31 10 -24 31 -9 24 -10 9 ");
    ASSERT_EQ(st.DesignMaxLabel, 29);
    weave("31");
    EXPECT_EQ(win.text(Control::Label8), "INVALID ENTRY: crossing 31 not in the original design ");
    weave("1");
    EXPECT_EQ(win.text(Control::Label8), "INVALID ENTRY: crossing 1 not in the Sequence ");
    // Both terms of 10 and of 24 are negated among the eight that remain.
    weave("10 24");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.text(Control::SeqMemo), "-31 -10 24 31 -9 -24 10 9 ");
    EXPECT_EQ(st.CSlen, 8);
}

// ---------------------------------------------------------------------------
// Sample item 0: which single changes let it unravel.

struct Sample0Case {
    std::string entry;
    std::string changed;   // SeqMemo after the change
    std::string message;   // after Analyse Sequence
    int colour;
    std::string remains;   // SeqMemo after Analyse Sequence
};
void PrintTo(const Sample0Case& c, std::ostream* os) { *os << "entry " << c.entry; }

class Sample0Weave : public WeaveFixture, public ::testing::WithParamInterface<Sample0Case> {};

// Reverses one crossing of the sample and then analyses, checking both the changed sequence and
// what the analysis leaves.
TEST_P(Sample0Weave, ChangeThenAnalyse) {
    const Sample0Case& c = GetParam();
    check(kSample);
    weave(c.entry);
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.text(Control::SeqMemo), c.changed);
    EXPECT_EQ(win.text(Control::WeaveMemo), c.entry + " ");
    EXPECT_EQ(st.CSlen, 10);
    analyse();
    EXPECT_EQ(win.text(Control::Label8), c.message);
    EXPECT_EQ(win.label8Color(), c.colour);
    EXPECT_EQ(win.text(Control::SeqMemo), c.remains);
}

// Reversing any one of crossings 1 to 4 lets the sample unravel: empty sequence, blue message.
// Reversing 5 leaves all ten terms and the red suggestion to try another weave.
INSTANTIATE_TEST_SUITE_P(
    Crossings, Sample0Weave,
    ::testing::Values(
        Sample0Case{"1", "3 -4 -5 -2 -1 -3 4 5 2 1 ", kUnravels, kBlue, ""},
        Sample0Case{"2", "3 -4 -5 2 1 -3 4 5 -2 -1 ", kUnravels, kBlue, ""},
        Sample0Case{"3", "-3 -4 -5 -2 1 3 4 5 2 -1 ", kUnravels, kBlue, ""},
        Sample0Case{"4", "3 4 -5 -2 1 -3 -4 5 2 -1 ", kUnravels, kBlue, ""},
        Sample0Case{"5", "3 -4 5 -2 1 -3 4 -5 2 -1 ", kTryWeave, kRed, "3 -4 5 -2 1 -3 4 -5 2 -1 "}),
    [](const ::testing::TestParamInfo<Sample0Case>& info) { return "crossing_" + info.param.entry; });

// ---------------------------------------------------------------------------
// At most 81 crossings per entry and 81 reversed before the next check.

std::string crossings(int from, int to) {
    // Builds "from … to " with a trailing space, as the weave list shows it, e.g. crossings(1, 3)
    // is "1 2 3 ".
    std::string s;
    for (int c = from; c <= to; ++c) s += std::to_string(c) + " ";
    return s;
}

class WeaveLimits : public WeaveFixture {
protected:
    void SetUp() override {
        // 100 crossings, each passed over and then under: 1 -1 2 -2 ...
        std::string seq;
        // Label l sits at positions 2l−2 and 2l−1; l = 1 appends "1 -1 ".
        for (int l = 1; l <= 100; ++l) seq += std::to_string(l) + " -" + std::to_string(l) + " ";
        check(seq);
        ASSERT_EQ(st.CSlen, 200);
    }
    // A refusal must show the message in red, keep the entry and leave every snapshot field as it
    // was.
    void expectRefused(const std::string& entry, const std::string& message) {
        const Snapshot before = Snapshot::of(st, win);
        weave(entry);
        EXPECT_EQ(win.text(Control::Label8), message);
        EXPECT_EQ(win.label8Color(), kRed);
        EXPECT_EQ(win.text(Control::Edit2), entry);
        Snapshot::of(st, win).expectSame(before);
        // WeaveCount and WeaveDoneCount lie right behind the 81 places of
        // their lists; nothing may be written beyond those places.
        EXPECT_LE(st.WeaveCount, kWeaveSlots);
        EXPECT_EQ(st.WeaveDoneCount, before.doneCount);
    }
};

// Two limits: one for a single entry and one for all entries since the last check.
const std::string kAtOnce = "INVALID ENTRY: at most 81 crossings can be changed at once";
const std::string kBeforeCheck = "INVALID ENTRY: at most 81 crossings can be changed before the next Check Input";

TEST_F(WeaveLimits, EntryOfMoreThan81Crossings) {
    // 82 crossings are too many at once, whatever their labels and although none was done before.
    expectRefused(crossings(1, 82), kAtOnce);
    expectRefused(crossings(1, 100), kAtOnce);

    // Exactly 81 crossings are accepted. Crossing 81 stands at 160 and 161, so its "81 -81"
    // becomes "-81 81", while 82 at 162 keeps its sign.
    weave(crossings(1, 81));
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(st.WeaveDoneCount, 81);
    EXPECT_EQ(win.text(Control::WeaveMemo), crossings(1, 81));
    EXPECT_EQ(st.Terms[160], -81);
    EXPECT_EQ(st.Terms[161], 81);
    EXPECT_EQ(st.Terms[162], 82) << "crossing 82 is not reversed";
}

TEST_F(WeaveLimits, MoreThan81ReversedBeforeTheNextCheck) {
    weave(crossings(1, 40));
    ASSERT_EQ(st.WeaveDoneCount, 40);
    // 40 done plus 42 more makes 82, over the running limit, so the whole entry is refused and the
    // count stays 40.
    expectRefused(crossings(41, 82), kBeforeCheck);

    // 40 plus 41 makes exactly 81, which is accepted; after that even one more crossing is
    // refused.
    weave(crossings(41, 81));
    EXPECT_EQ(win.text(Control::Label8), "");
    ASSERT_EQ(st.WeaveDoneCount, 81);
    expectRefused("82", kBeforeCheck);
    expectRefused("82 83", kBeforeCheck);
    // An entry of spaces changes nothing and is accepted.
    weave("  ");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(st.WeaveDoneCount, 81);

    // A check starts the count afresh.
    Button1Click(st, win);
    ASSERT_EQ(st.CSlen, 200);
    weave("82");
    EXPECT_EQ(win.text(Control::Label8), "");
    EXPECT_EQ(win.text(Control::WeaveMemo), "82 ");
}

}  // namespace
}  // namespace cw
