// The analysis passes one routine at a time: Rule 1 and term elimination,
// the Rule 2 search, the Move 3 adjustment and the repetition ring. Each test
// sets up FigureState directly, the way the calling routine would leave it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/plain_model.h"

namespace cw {
namespace {

using Seq = std::vector<std::int32_t>;
using Record = std::array<std::int32_t, 5>;  // CSlen, Rule, incr, I, J

// Reads whitespace-separated integers until the first one that fails to parse; an empty text gives
// an empty sequence.
Seq parse(const std::string& text) {
    Seq out;
    std::istringstream in(text);
    for (std::int32_t t = 0; in >> t;) out.push_back(t);
    return out;
}

// A figure loaded straight into the state, as Check Input leaves it, with
// the search flags at their idle values.
struct Fig {
    FigureState st;
    PlainModel win;

    explicit Fig(const Seq& terms) {
        // CSlen and LastIdx as Check Input sets them: LastIdx is CSlen - 1, so -1 for no terms.
        st.CSlen = static_cast<std::int32_t>(terms.size());
        st.LastIdx = st.CSlen - 1;
        st.MaxLabel = 0;
        for (std::size_t p = 0; p < terms.size(); ++p) {
            st.Terms[p] = terms[p];
            // MaxLabel is the largest absolute term; DesignMaxLabel starts equal to it, so tests
            // can tell whether a Move 3 was applied.
            st.MaxLabel = std::max(st.MaxLabel, std::abs(terms[p]));
        }
        st.DesignMaxLabel = st.MaxLabel;
        st.Side = SearchSide::No;
        st.ThirdFound = ThirdPair::No;
        // Trace off, so no dialog can stop a pass.
        st.TraceMode = "no";
    }
    explicit Fig(const std::string& text) : Fig(parse(text)) {}

    // Only the first CSlen slots hold terms; slots beyond are ignored.
    Seq terms() const { return Seq(st.Terms.begin(), st.Terms.begin() + st.CSlen); }
    // Positions among the CSlen terms whose flag is exactly 1.
    std::vector<int> where(const std::array<std::int32_t, kTermSlots>& flags) const {
        std::vector<int> out;
        for (int p = 0; p < st.CSlen; ++p)
            if (flags[static_cast<std::size_t>(p)] == 1) out.push_back(p);
        return out;
    }
    std::vector<int> locked() const { return where(st.Locked); }
    std::vector<int> doomed() const { return where(st.Doomed); }
    // Rows are filled from 1 and HistPos names the latest, so this is the last record written.
    Record lastRecord() const { return st.Hist[static_cast<std::size_t>(st.HistPos)]; }

    // Each pass reads its distance from st.incr.
    void rule1(int incr) {
        st.incr = incr;
        Rule1Search(st, win);
    }
    void rule2(int incr) {
        st.incr = incr;
        Rule2Search(st, win);
    }
    // MovePos slots count from 1; the listed positions fill slots 1, 2, 3 and on, in order.
    void slots(std::initializer_list<std::int32_t> positions) {
        int s = 1;
        for (std::int32_t p : positions) st.MovePos[static_cast<std::size_t>(s++)] = p;
    }
};

// Labels without sign, for finding which labels a move removed and which it added.
std::set<std::int32_t> labels(const Seq& terms) {
    std::set<std::int32_t> out;
    for (std::int32_t t : terms) out.insert(std::abs(t));
    return out;
}

// What every applied Move 3 must keep: the length, every term outside the
// triangle, every term's sign as it changes places within its pair (MovePos
// slots 1 to 6 still hold the three pairs afterwards), all labels but two,
// and exactly two fresh labels above the old MaxLabel, which rises by 2.
void ExpectMove3Invariants(const Seq& before, std::int32_t maxBefore, const Fig& f) {
    const Seq after = f.terms();
    ASSERT_EQ(after.size(), before.size());
    const auto n = static_cast<std::int32_t>(before.size());
    // moved[p] is the position whose term now stands at p, or -1 outside the triangle.
    std::vector<int> moved(before.size(), -1);  // where each position's term came from
    // Slot pairs (1, 2), (3, 4) and (5, 6); positions past the end are reduced modulo the length,
    // so 12 in a twelve-term figure is position 0.
    for (std::size_t s = 1; s <= 5; s += 2) {
        const auto p = static_cast<std::size_t>(f.st.MovePos[s] % n);
        const auto q = static_cast<std::size_t>(f.st.MovePos[s + 1] % n);
        moved[p] = static_cast<int>(q);
        moved[q] = static_cast<int>(p);
    }
    for (std::size_t p = 0; p < before.size(); ++p) {
        if (moved[p] < 0) {
            EXPECT_EQ(after[p], before[p]) << "outside the triangle, position " << p;
        } else {
            // The term now at p must carry the sign of the term that stood at the other position
            // of its pair.
            EXPECT_EQ(after[p] > 0, before[static_cast<std::size_t>(moved[p])] > 0) << "sign lost at position " << p;
        }
    }
    EXPECT_EQ(f.st.MaxLabel, maxBefore + 2);
    const auto oldLabels = labels(before);
    const auto newLabels = labels(after);
    std::set<std::int32_t> fresh, gone;
    std::set_difference(newLabels.begin(), newLabels.end(), oldLabels.begin(), oldLabels.end(),
                        std::inserter(fresh, fresh.end()));
    std::set_difference(oldLabels.begin(), oldLabels.end(), newLabels.begin(), newLabels.end(),
                        std::inserter(gone, gone.end()));
    // Exactly MaxLabel + 1 and MaxLabel + 2 are new: with 6 before, 7 and 8.
    EXPECT_EQ(fresh, (std::set<std::int32_t>{maxBefore + 1, maxBefore + 2}));
    EXPECT_EQ(gone.size(), 2u);
    // An applied move puts Side back to No.
    EXPECT_EQ(f.st.Side, SearchSide::No);
}

// ---------------------------------------------------------------------------
// Rule 1 at distance 1 and term elimination

struct CancelCase {
    const char* name;
    const char* seq;
    const char* after;  // after one pass
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class Rule1Cancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(Rule1Cancel, OnePassRemovesSideBySidePartners) {
    Fig f(GetParam().seq);
    // One pass at distance 1 only.
    f.rule1(1);
    EXPECT_EQ(f.terms(), parse(GetParam().after));
    EXPECT_EQ(f.st.CSlen, static_cast<int>(parse(GetParam().after).size()));
    EXPECT_EQ(f.st.LastIdx, f.st.CSlen - 1);
    EXPECT_EQ(f.st.Rule, 1);
}

// In "-1 2 -2 1" the pair at positions 3 and 0 counts as side by side round the end; in the nested
// case 3 -3 goes and, round the end, 1 -1, while 2 -2, side by side only afterwards, stays;
// likewise 5 -5 stays once 1 -1 goes.
INSTANTIATE_TEST_SUITE_P(
    Table, Rule1Cancel,
    ::testing::Values(CancelCase{"OnePairLockedOnceRemovedOnce", "1 -1", ""},
                      CancelCase{"InnerPairAndWrapAroundPair", "-1 2 -2 1", ""},
                      CancelCase{"NestedPairsOnlyThoseAdjacentAtStart", "1 2 3 -3 -2 -1", "2 -2"},
                      CancelCase{"NothingSideBySide", "1 -2 3 -1 2 -3", "1 -2 3 -1 2 -3"},
                      CancelCase{"OnlyTheAdjacentLabel", "5 1 -1 -5 2 3 -2 -3", "5 -5 2 3 -2 -3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rule1Cancel, NewlyAdjacentPairWaitsForTheNextPass) {
    Fig f("1 2 3 -3 -2 -1");
    f.rule1(1);
    ASSERT_EQ(f.terms(), parse("2 -2"));
    f.rule1(1);
    // The second pass finds 2 -2 side by side and empties the sequence, leaving LastIdx -1.
    EXPECT_EQ(f.st.CSlen, 0);
    EXPECT_EQ(f.st.LastIdx, -1);
}

TEST(Rule1Search, WiderPassWithoutPairsOnlyClearsFlagsAndMessage) {
    Fig f("1 -1 2 -2 3 -3");
    // Flags set in every slot; the checks below read only the six terms.
    f.st.Locked.fill(1);
    f.st.Doomed.fill(1);
    f.st.Rule = 2;
    f.win.setText(Control::Label8, "stale");
    f.win.setLabel8Color(kBlue);
    // Rule 1 at distance 3 changes no term here: only Rule, the marks and the message text are
    // reset.
    f.rule1(3);
    EXPECT_EQ(f.terms(), parse("1 -1 2 -2 3 -3"));
    EXPECT_EQ(f.st.CSlen, 6);
    EXPECT_EQ(f.st.Rule, 1);
    EXPECT_TRUE(f.locked().empty());
    EXPECT_TRUE(f.doomed().empty());
    EXPECT_EQ(f.win.text(Control::Label8), "");
    EXPECT_EQ(f.win.label8Color(), kBlue) << "emptying the line leaves its colour";
    // No Move 3 was made, so MaxLabel is unchanged.
    EXPECT_EQ(f.st.MaxLabel, 3);
}

TEST(EliminateTerms, StableCopyCarriesEachSurvivorsLock) {
    Fig f("4 -4 7 8 -7 -8");
    // Positions 0 and 1, the 4 and -4, are doomed; their locks go with them.
    f.st.Doomed[0] = f.st.Doomed[1] = 1;
    f.st.Locked[0] = f.st.Locked[1] = 1;
    f.st.Locked[3] = 1;  // the 8
    EliminateTerms(f.st);
    EXPECT_EQ(f.terms(), parse("7 8 -7 -8"));
    EXPECT_EQ(f.st.LastIdx, 3);
    // Survivors move up in order, so the 8 from position 3 lands at 1 and brings its lock.
    EXPECT_EQ(f.locked(), (std::vector<int>{1}));
    // The doomed flags are cleared after the copy.
    EXPECT_TRUE(f.doomed().empty());
}

TEST(EliminateTerms, AllDoomedLeavesEmptySequence) {
    Fig f("1 2 -2 -1");
    f.st.Doomed.fill(1);
    EliminateTerms(f.st);
    // Every term doomed: the sequence is empty, with LastIdx -1.
    EXPECT_EQ(f.st.CSlen, 0);
    EXPECT_EQ(f.st.LastIdx, -1);
}

TEST(EliminateTerms, NothingDoomedChangesNothing) {
    Fig f("1 -2 3 -1 2 -3");
    // Nothing doomed: the terms and LastIdx stay as they were.
    EliminateTerms(f.st);
    EXPECT_EQ(f.terms(), parse("1 -2 3 -1 2 -3"));
    EXPECT_EQ(f.st.LastIdx, 5);
}

// ---------------------------------------------------------------------------
// Rule 2 search

struct Rule2Case {
    const char* name;
    const char* seq;
    int incr;
    const char* after;
    int maxLabel;
    std::vector<int> locked;  // positions locked after the search
    Record record;            // what the guard recorded; all 0: no Move 3 attempted
    int followIncr;           // 0, or a Rule 2 search at this distance follows
    const char* followAfter;
};
void PrintTo(const Rule2Case& c, std::ostream* os) { *os << c.name; }

class Rule2Examples : public ::testing::TestWithParam<Rule2Case> {};

TEST_P(Rule2Examples, ResultingSequence) {
    const Rule2Case& c = GetParam();
    Fig f(c.seq);
    const Seq before = f.terms();
    const std::int32_t maxBefore = f.st.MaxLabel;
    f.rule2(c.incr);
    EXPECT_EQ(f.terms(), parse(c.after));
    EXPECT_EQ(f.st.MaxLabel, c.maxLabel);
    EXPECT_EQ(f.locked(), c.locked);
    EXPECT_EQ(f.st.Rule, 2);
    // Record{} is all zeros, the table's mark for no Move 3 attempted, so HistPos must stay 0.
    if (c.record == Record{}) {
        EXPECT_EQ(f.st.HistPos, 0) << "no Move 3 expected";
    } else {
        // One attempt writes row 1.
        EXPECT_EQ(f.st.HistPos, 1);
        EXPECT_EQ(f.lastRecord(), c.record);
        ExpectMove3Invariants(before, maxBefore, f);
    }
    if (c.followIncr != 0) {
        // Some cases go on with another Rule 2 pass on the result.
        f.rule2(c.followIncr);
        EXPECT_EQ(f.terms(), parse(c.followAfter));
    }
}

// Right side: -4 -5 at 1, 2 and 4 5 at 6, 7, in the same order, cancel; left side: 2 3 at 1, 2 and
// -3 -2 at 5, 6, in reverse order, cancel; the left-side Move 3 then leaves -8 -4 and 4 8 in
// reverse order for the distance-1 pass, which removes them.
INSTANTIATE_TEST_SUITE_P(
    Table, Rule2Examples,
    ::testing::Values(
        Rule2Case{"RightSideCancellation", "3 -4 -5 -2 1 -3 4 5 2 -1", 1, "3 -2 1 -3 2 -1", 5, {}, {}, 0, ""},
        Rule2Case{"LeftSideCancellationAfterRightFails", "1 2 3 -1 4 -3 -2 -4", 1, "1 -1 4 -4", 4, {}, {}, 0, ""},
        Rule2Case{"SmallestLengthThroughLastWindow", "1 2 -2 -1", 1, "", 2, {}, {}, 0, ""},
        Rule2Case{"RightSideMove3AtDistance3",
                  "1 -2 -3 4 5 -1 2 -5 -6 3 -4 6",
                  3,
                  "1 -2 -3 7 8 -1 2 -6 -7 3 6 -8",
                  8,
                  {3, 4, 7, 8, 10, 11},
                  {12, 2, 3, 3, 10},
                  0,
                  ""},
        Rule2Case{"LeftSideMove3AtDistance2ThenCancelled",
                  "1 -2 -3 -4 -5 6 4 -1 2 5 -6 3",
                  2,
                  "7 -7 -8 -4 -5 6 4 8 -1 5 -6 1",
                  8,
                  {0, 1, 2, 7, 8, 11},
                  {12, 2, 2, 1, 8},
                  1,
                  "7 -7 -5 6 -1 5 -6 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rule2Search, LeftSideCancellationLeavesRule1Work) {
    Fig f("1 2 3 -1 4 -3 -2 -4");
    // Labels 2 and 3 go; 1 -1 and 4 -4 are left side by side for Rule 1.
    f.rule2(1);
    ASSERT_EQ(f.terms(), parse("1 -1 4 -4"));
    f.rule1(1);
    EXPECT_EQ(f.st.CSlen, 0);
}

struct ShortCase {
    const char* name;
    const char* seq;
    int incr;
    // True when the search must return before clearing any marks.
    bool returnsEarly;
};
void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class Rule2TooShort : public ::testing::TestWithParam<ShortCase> {};

// Too short a sequence for the distance: only Rule and the message line are
// touched; the marks of the previous pass stay and nothing is eliminated.
TEST_P(Rule2TooShort, ReturnsBeforeTouchingMarks) {
    const ShortCase& c = GetParam();
    Fig f(c.seq);
    // Marks from a previous pass, to see whether this one clears them.
    f.st.Locked[0] = 1;
    f.st.Doomed[1] = 1;
    f.st.Rule = 1;
    f.win.setText(Control::Label8, "stale");
    f.rule2(c.incr);
    EXPECT_EQ(f.st.Rule, 2);
    EXPECT_EQ(f.win.text(Control::Label8), "");
    EXPECT_EQ(f.terms(), parse(c.seq));
    if (c.returnsEarly) {
        EXPECT_EQ(f.st.Locked[0], 1);
        EXPECT_EQ(f.st.Doomed[1], 1);
    } else {
        EXPECT_TRUE(f.locked().empty());
        EXPECT_TRUE(f.doomed().empty());
    }
}

// The cases put the threshold at 2 × incr + 4 terms: 2, 6, 8 and 10 terms fall short at distances
// 1 to 4, while 8 terms at distance 2 and 6 at distance 1 reach it and run.
INSTANTIATE_TEST_SUITE_P(Table, Rule2TooShort,
                         ::testing::Values(ShortCase{"TwoTermsAtDistance1", "1 -1", 1, true},
                                           ShortCase{"SixTermsAtDistance2", "1 -2 3 -1 2 -3", 2, true},
                                           ShortCase{"EightTermsAtDistance3", "1 -1 2 -2 3 -3 4 -4", 3, true},
                                           ShortCase{"TenTermsAtDistance4", "1 -1 2 -2 3 -3 4 -4 5 -5", 4, true},
                                           ShortCase{"EightTermsAtDistance2Runs", "1 -1 2 -2 3 -3 4 -4", 2, false},
                                           ShortCase{"SixTermsAtDistance1Runs", "1 -2 3 -1 2 -3", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Move 3 from a Rule 1 pass

struct FromRule1Case {
    const char* name;
    const char* seq;
    int I;
    int incr;
    const char* after;
    std::vector<int> locked;
    Record record;
};
void PrintTo(const FromRule1Case& c, std::ostream* os) { *os << c.name; }

class Move3FromRule1Examples : public ::testing::TestWithParam<FromRule1Case> {};

TEST_P(Move3FromRule1Examples, RelabelsTheTriangle) {
    const FromRule1Case& c = GetParam();
    Fig f(c.seq);
    const Seq before = f.terms();
    const std::int32_t maxBefore = f.st.MaxLabel;
    // Set as a Rule 1 pass leaves them before handing over: the rule, its distance and the
    // starting position.
    f.st.Rule = 1;
    f.st.incr = c.incr;
    f.st.I = c.I;
    Move3FromRule1(f.st);
    EXPECT_EQ(f.terms(), parse(c.after));
    EXPECT_EQ(f.locked(), c.locked);
    EXPECT_EQ(f.st.HistPos, 1);
    EXPECT_EQ(f.lastRecord(), c.record) << "J is recorded as the scan left it, not reduced";
    EXPECT_EQ(f.st.I, c.I);
    EXPECT_EQ(f.st.incr, c.incr);
    // A Move 3 dooms nothing.
    EXPECT_TRUE(f.doomed().empty());
    ExpectMove3Invariants(before, maxBefore, f);
}

// In PartnerAfterJ the 1 at 0 and the -1 at 3 are incr apart from I = 0; labels 1 and 2 give way
// to 7 and 8. MixedFirstPair records J = 12 for a twelve-term figure, and its locks at 11 and 0
// wrap round the end.
INSTANTIATE_TEST_SUITE_P(
    Table, Move3FromRule1Examples,
    ::testing::Values(FromRule1Case{"PartnerAfterJ", "1 2 -3 -1 -4 5 -2 3 -6 4 -5 6", 0, 3,
                                    "8 7 -7 -3 -4 5 3 -8 -6 4 -5 6", {0, 1, 2, 3, 6, 7}, {12, 1, 3, 0, 6}},
                      FromRule1Case{"PartnerBeforeJ", "1 2 -3 -1 4 3 -2 -4", 0, 3, "6 5 -5 -3 4 -6 3 -4",
                                    {0, 1, 2, 3, 5, 6}, {8, 1, 3, 0, 6}},
                      FromRule1Case{"MixedFirstPairAndWrappingThirdPair", "1 -2 3 -1 -4 5 -6 -3 2 4 -5 6", 2, 5,
                                    "7 -2 -8 3 -4 5 -3 -7 2 4 -5 8", {0, 2, 3, 6, 7, 11}, {12, 1, 5, 2, 12}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rule1Search, WiderPassHandsLabelToMove3AndCancelsNothing) {
    Fig f("1 2 -3 -1 -4 5 -2 3 -6 4 -5 6");
    f.rule1(3);
    // The same terms and locks as Move3FromRule1 gives from I = 0, and nothing is eliminated.
    EXPECT_EQ(f.terms(), parse("8 7 -7 -3 -4 5 3 -8 -6 4 -5 6"));
    EXPECT_EQ(f.st.MaxLabel, 8);
    EXPECT_EQ(f.locked(), (std::vector<int>{0, 1, 2, 3, 6, 7}));
    EXPECT_TRUE(f.doomed().empty());
    EXPECT_EQ(f.st.CSlen, 12);
}

struct RefuseCase {
    const char* name;
    const char* seq;
    int I;
    int incr;
    std::vector<int> lock;  // positions locked before the call
    bool returnsAtOnce;     // J is not even touched
};
void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }

class Move3FromRule1Refuses : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(Move3FromRule1Refuses, NoMove) {
    const RefuseCase& c = GetParam();
    Fig f(c.seq);
    f.st.Rule = 1;
    f.st.incr = c.incr;
    f.st.I = c.I;
    // A value no scan would set, to show whether J was touched.
    f.st.J = -77;
    for (int p : c.lock) f.st.Locked[static_cast<std::size_t>(p)] = 1;
    Move3FromRule1(f.st);
    EXPECT_EQ(f.terms(), parse(c.seq));
    EXPECT_EQ(f.locked(), c.lock);
    // Fig starts both maxima equal, so any applied move would show here.
    EXPECT_EQ(f.st.MaxLabel, f.st.DesignMaxLabel);
    EXPECT_EQ(f.st.HistPos, 0) << "no Move 3 may even be attempted";
    if (c.returnsAtOnce) {
        EXPECT_EQ(f.st.J, -77);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Move3FromRule1Refuses,
    ::testing::Values(
        RefuseCase{"LengthIncrPlus2", "1 2 -3 3 -1 -2", 0, 4, {}, true},
        RefuseCase{"BothPairsMixed", "1 -2 3 -1 4 -3 2 -4", 0, 3, {}, true},
        RefuseCase{"LoopEndLocked", "1 2 -3 -1 4 3 -2 -4", 0, 3, {3}, true},
        RefuseCase{"PartnerAtJLocked", "1 2 -3 -1 4 3 -2 -4", 0, 3, {6}, false},
        RefuseCase{"ThirdTermBesideJLocked", "1 2 -3 -1 4 3 -2 -4", 0, 3, {5}, false},
        RefuseCase{"PartnerInsideTheLoop", "1 2 3 -2 -3 -1 4 -4", 0, 5, {}, false},
        // Hand-made terms (a label three times) so that only the position
        // rule stands between the scan and a move.
        RefuseCase{"BeforeJMustLieOutsideTheLoop", "5 2 5 -5 -2 9 -9 1", 0, 3, {}, false},
        RefuseCase{"AfterJMustNotReachIAgain", "5 2 -5 -5 7 -2", 0, 3, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// FindThirdPair

// The Rule 2 candidate of the left-side example at distance 2, as
// Move3Left hands it over: slots (1, 2) and (7, 8), range 1 = 4..4,
// range 2 = 9..11; the third pair is at 11 and 0.
Fig LeftCandidate() {
    Fig f("1 -2 -3 -4 -5 6 4 -1 2 5 -6 3");
    f.st.Rule = 2;
    f.st.incr = 2;
    f.st.I = 1;
    f.st.J = 8;
    f.slots({1, 2, 7, 8});
    f.st.JNext = 7;
    f.st.Side = SearchSide::Left;
    f.st.Range1Lo = 4;
    f.st.Range1Hi = 4;
    f.st.Range2Lo = 9;
    f.st.Range2Hi = 11;
    return f;
}
// The terms after the move, the same as the left-side Move 3 in the Rule 2 table.
const char* const kLeftCandidateMoved = "7 -7 -8 -4 -5 6 4 8 -1 5 -6 1";

// Each test with the partner table as the Rule 2 pass keeps it (the third
// pair is then looked up) and without one (it is scanned for).
class FindThirdPairTable : public ::testing::TestWithParam<bool> {
protected:
    Fig candidate() const {
        Fig f = LeftCandidate();
        // True builds the partner table first, as a Rule 2 pass would have kept it.
        if (GetParam()) BuildPartnerTable(f.st);
        return f;
    }
};

TEST_P(FindThirdPairTable, ScansRange1ThenTakesWrappingPairInRange2) {
    Fig f = candidate();
    FindThirdPair(f.st);
    EXPECT_EQ(f.terms(), parse(kLeftCandidateMoved));
    EXPECT_EQ(f.st.ThirdFound, ThirdPair::Yes);
    // The pair tried at K is K and K + 1, so K = 11 takes 11 and, round the end, 0.
    EXPECT_EQ(f.st.K, 11);
    // The pairs from slots (1, 2) and (7, 8) and the third pair at 11, 0 are all locked.
    EXPECT_EQ(f.locked(), (std::vector<int>{0, 1, 2, 7, 8, 11}));
}

// A locked term met before the matching pair ends the whole search, even
// though the pair at 11, 0 would match; K stops where the lock is met, as
// the term at K or at K + 1.
TEST_P(FindThirdPairTable, ALockedTermInRangeEndsWithoutMove) {
    const struct {
        int lock, k;
    } cases[] = {{4, 4}, {5, 4}, {9, 9}, {10, 9}, {11, 10}, {0, 11}};
    for (const auto& c : cases) {
        Fig f = candidate();
        f.st.Locked[static_cast<std::size_t>(c.lock)] = 1;
        FindThirdPair(f.st);
        EXPECT_EQ(f.terms(), parse("1 -2 -3 -4 -5 6 4 -1 2 5 -6 3")) << "lock " << c.lock;
        EXPECT_EQ(f.st.MaxLabel, 6);
        EXPECT_EQ(f.st.ThirdFound, ThirdPair::No);
        // A failed search leaves Side set, unlike an applied move.
        EXPECT_EQ(f.st.Side, SearchSide::Left);
        EXPECT_EQ(f.st.HistPos, 0);
        EXPECT_EQ(f.st.K, c.k) << "lock " << c.lock;
    }
}

// Locks beyond the pair found do not stop it.
TEST_P(FindThirdPairTable, ALockBeyondThePairIsNotReached) {
    Fig f = candidate();
    f.st.Range2Hi = 13;  // round past the pair at 11, 0 to 1, 2
    // Position 1 would be read only after the pair at 11, 0.
    f.st.Locked[1] = 1;
    FindThirdPair(f.st);
    EXPECT_EQ(f.st.ThirdFound, ThirdPair::Yes);
    EXPECT_EQ(f.st.K, 11);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheTable, FindThirdPairTable, ::testing::Bool());

TEST(FindThirdPair, BothRangesEmptyDoesNothing) {
    Fig f = LeftCandidate();
    // Both ranges marked empty: no pair is read and nothing is locked.
    f.st.Range1Lo = kEmptyRange;
    f.st.Range2Lo = kEmptyRange;
    FindThirdPair(f.st);
    EXPECT_EQ(f.terms(), parse("1 -2 -3 -4 -5 6 4 -1 2 5 -6 3"));
    EXPECT_EQ(f.st.Side, SearchSide::Left);
    EXPECT_EQ(f.st.ThirdFound, ThirdPair::No);
    EXPECT_TRUE(f.locked().empty());
    EXPECT_EQ(f.st.HistPos, 0);
}

TEST(FindThirdPair, DoesNothingOnceThirdPairFoundForThisI) {
    Fig f = LeftCandidate();
    // Already found for this I, so the call leaves everything as it was.
    f.st.ThirdFound = ThirdPair::Yes;
    FindThirdPair(f.st);
    EXPECT_EQ(f.terms(), parse("1 -2 -3 -4 -5 6 4 -1 2 5 -6 3"));
    EXPECT_EQ(f.st.MaxLabel, 6);
    EXPECT_EQ(f.st.HistPos, 0);
}

TEST(FindThirdPair, DistanceOneMarksExactlySlots1To4) {
    // Ranges that would hold a matching pair, and slot 4 running past the end.
    Fig f("1 -2 -3 -4 -5 6 4 -1 2 5 -6 3");
    f.st.Rule = 2;
    f.st.incr = 1;
    f.st.I = 1;
    // Slot 4, position 12, is 0 in twelve terms.
    f.slots({9, 10, 11, 12, 3, 4});
    f.st.JNext = 0;
    f.st.Side = SearchSide::Right;
    f.st.Range1Lo = 0;
    f.st.Range1Hi = 11;
    f.st.Range2Lo = 0;
    f.st.Range2Hi = 11;
    FindThirdPair(f.st);
    // At distance 1 the positions of slots 1 to 4 are doomed and locked; no third pair is sought
    // though the ranges cover one, and slots 5 and 6 (3, 4) stay unmarked.
    EXPECT_EQ(f.doomed(), (std::vector<int>{0, 9, 10, 11}));
    EXPECT_EQ(f.locked(), (std::vector<int>{0, 9, 10, 11}));
    // The terms wait for elimination; nothing is removed here.
    EXPECT_EQ(f.terms(), parse("1 -2 -3 -4 -5 6 4 -1 2 5 -6 3"));
    EXPECT_EQ(f.st.Side, SearchSide::Right);
    EXPECT_EQ(f.st.ThirdFound, ThirdPair::No);
    EXPECT_EQ(f.st.MaxLabel, 6);
    EXPECT_EQ(f.st.HistPos, 0);
}

// The right-side candidate at distance 3: slots (3, 4) and (10, 11),
// range 1 = 7..8, range 2 empty.
Fig RightCandidate(const std::string& seq) {
    Fig f(seq);
    f.st.Rule = 2;
    f.st.incr = 3;
    f.st.I = 3;
    f.st.J = 10;
    f.slots({3, 4, 10, 11});
    f.st.JNext = 11;
    f.st.Side = SearchSide::Right;
    f.st.Range1Lo = 7;
    f.st.Range1Hi = 8;
    f.st.Range2Lo = kEmptyRange;
    return f;
}

struct OrderCase {
    const char* name;
    const char* seq;
    const char* after;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class FindThirdPairOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(FindThirdPairOrder, AcceptsEitherOrder) {
    Fig f = RightCandidate(GetParam().seq);
    const Seq before = f.terms();
    FindThirdPair(f.st);
    EXPECT_EQ(f.terms(), parse(GetParam().after));
    EXPECT_EQ(f.locked(), (std::vector<int>{3, 4, 7, 8, 10, 11}));
    EXPECT_EQ(f.st.ThirdFound, ThirdPair::Yes);
    EXPECT_EQ(f.lastRecord(), (Record{12, 2, 3, 3, 10}));
    // 6 is the figure's MaxLabel, so 7 and 8 must be the fresh labels.
    ExpectMove3Invariants(before, 6, f);
}

// -5 -6 or -6 -5 at 7, 8: the fresh labels there follow the order found, giving -6 -7 or -7 -6.
INSTANTIATE_TEST_SUITE_P(Table, FindThirdPairOrder,
                         ::testing::Values(OrderCase{"SameOrder", "1 -2 -3 4 5 -1 2 -5 -6 3 -4 6",
                                                     "1 -2 -3 7 8 -1 2 -6 -7 3 6 -8"},
                                           OrderCase{"ReversedOrder", "1 -2 -3 4 5 -1 2 -6 -5 3 -4 6",
                                                     "1 -2 -3 7 8 -1 2 -7 -6 3 6 -8"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Labels past 46,340: a 32-bit product of two such terms wraps. With
// b = 100000 at I + 1 and c = -96608 at JNext, the pair (-34464, 31072) has
// the right sum and, taken modulo 2^32, the right product, but is not the
// pair of partners; (-100000, 96608) is.
struct BigCase {
    const char* name;
    std::int32_t x, y;  // the pair at 7, 8
    bool moves;
    const char* after;
};
void PrintTo(const BigCase& c, std::ostream* os) { *os << c.name; }

class FindThirdPairLargeLabels : public ::testing::TestWithParam<BigCase> {};

TEST_P(FindThirdPairLargeLabels, MatchesOnlyTheTruePartners) {
    const BigCase& c = GetParam();
    // Positions 7 and 8 are set per case below.
    Fig f = RightCandidate("1 -2 -3 70000 100000 -1 2 0 0 3 -70000 -96608");
    f.st.Terms[7] = c.x;
    f.st.Terms[8] = c.y;
    // The fresh labels must then be 100001 and 100002.
    f.st.MaxLabel = 100000;
    FindThirdPair(f.st);
    if (c.moves) {
        EXPECT_EQ(f.terms(), parse(c.after));
        EXPECT_EQ(f.st.MaxLabel, 100002);
        EXPECT_EQ(f.st.ThirdFound, ThirdPair::Yes);
    } else {
        Seq unchanged = parse("1 -2 -3 70000 100000 -1 2 0 0 3 -70000 -96608");
        unchanged[7] = c.x;
        unchanged[8] = c.y;
        EXPECT_EQ(f.terms(), unchanged);
        EXPECT_EQ(f.st.MaxLabel, 100000);
        EXPECT_EQ(f.st.ThirdFound, ThirdPair::No);
        EXPECT_EQ(f.st.HistPos, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindThirdPairLargeLabels,
    ::testing::Values(BigCase{"WrappedProductIsNoMatch", -34464, 31072, false, ""},
                      BigCase{"WrappedProductReversedIsNoMatch", 31072, -34464, false, ""},
                      BigCase{"TruePartners", -100000, 96608, true,
                              "1 -2 -3 100002 100001 -1 2 96608 -100002 3 -96608 -100001"},
                      BigCase{"TruePartnersReversed", 96608, -100000, true,
                              "1 -2 -3 100002 100001 -1 2 -100002 96608 3 -96608 -100001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindThirdPairLargeLabels, TruePairFoundAfterAWrappedLookalike) {
    // Range 1 = 5..8: the lookalike at 5, 6 comes first, the partners at 7, 8.
    Fig f = RightCandidate("1 -2 -3 70000 100000 -34464 31072 -100000 96608 3 -70000 -96608");
    // Range 1 widened to 5..8 so the lookalike at 5, 6 is read first.
    f.st.Range1Lo = 5;
    f.st.MaxLabel = 100000;
    FindThirdPair(f.st);
    // The lookalike stays as it was; only the true partners at 7, 8 become 96608 and -100002.
    EXPECT_EQ(f.terms(), parse("1 -2 -3 100002 100001 -34464 31072 96608 -100002 3 -96608 -100001"));
    EXPECT_EQ(f.st.MaxLabel, 100002);
}

// ---------------------------------------------------------------------------
// ApplyMove3

// The distance-3 triangle: same-sign pairs A = (3, 4), C = (7, 8), mixed
// pair B = (10, 11). Whichever slots the pairs come in and in whichever
// order within a pair, the first same-sign pair handed over decides which
// label becomes MaxLabel + 1 and which MaxLabel + 2.
class ApplyMove3Arrangements : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ApplyMove3Arrangements, SameMoveWhateverTheOrderWithinPairs) {
    // arrangement picks one of the six orders of the pairs; bit k of flips swaps the two positions
    // of the k-th pair handed over.
    const auto [arrangement, flips] = GetParam();
    using Pair = std::array<std::int32_t, 2>;
    const Pair A{3, 4}, B{10, 11}, C{7, 8};
    const std::array<std::array<Pair, 3>, 6> orders{{{A, B, C}, {A, C, B}, {B, A, C}, {B, C, A}, {C, A, B}, {C, B, A}}};
    // The first pair is slot pair 1 when same-sign, else slot pair 3.
    const bool firstIsA = arrangement == 0 || arrangement == 1 || arrangement == 3;

    Fig f("1 -2 -3 4 5 -1 2 -5 -6 3 -4 6");
    const Seq before = f.terms();
    f.st.Rule = 2;
    f.st.incr = 3;
    f.st.I = 3;
    f.st.J = 10;
    f.st.Side = SearchSide::Right;
    for (int pair = 0; pair < 3; ++pair) {
        Pair p = orders[static_cast<std::size_t>(arrangement)][static_cast<std::size_t>(pair)];
        if (flips & (1 << pair)) std::swap(p[0], p[1]);
        f.st.MovePos[static_cast<std::size_t>(2 * pair + 1)] = p[0];
        f.st.MovePos[static_cast<std::size_t>(2 * pair + 2)] = p[1];
    }
    ApplyMove3(f.st);
    // A first: labels 4 and 5 give way to 7 and 8; C first: 5 and 6 do.
    EXPECT_EQ(f.terms(), parse(firstIsA ? "1 -2 -3 7 8 -1 2 -6 -7 3 6 -8" : "1 -2 -3 7 4 -1 2 -8 -7 3 8 -4"));
    EXPECT_EQ(f.locked(), (std::vector<int>{3, 4, 7, 8, 10, 11}));
    ExpectMove3Invariants(before, 6, f);
}

// 6 orders × 8 flip patterns, 48 cases.
INSTANTIATE_TEST_SUITE_P(AllOrders, ApplyMove3Arrangements,
                         ::testing::Combine(::testing::Range(0, 6), ::testing::Range(0, 8)));

TEST(ApplyMove3, RefusedOnceRepetitionSeenButStillRecorded) {
    Fig f = RightCandidate("1 -2 -3 4 5 -1 2 -5 -6 3 -4 6");
    f.slots({3, 4, 10, 11, 7, 8});
    // Third pair found and a repetition already seen.
    f.st.ThirdFound = ThirdPair::Yes;
    f.st.RepeatSeen = 1;
    ApplyMove3(f.st);
    EXPECT_EQ(f.terms(), parse("1 -2 -3 4 5 -1 2 -5 -6 3 -4 6"));
    // Refused: no term changes, nothing is locked and Side stays Right.
    EXPECT_TRUE(f.locked().empty());
    EXPECT_EQ(f.st.MaxLabel, 6);
    EXPECT_EQ(f.st.Side, SearchSide::Right);
    EXPECT_EQ(f.st.ThirdFound, ThirdPair::Yes);
    EXPECT_EQ(f.st.RepeatSeen, 1);
    // The attempt is still written to the ring, in row 1.
    EXPECT_EQ(f.st.HistPos, 1);
    EXPECT_EQ(f.lastRecord(), (Record{12, 2, 3, 3, 10}));
}

// ---------------------------------------------------------------------------
// Repetition ring

void Record5(FigureState& st, const Record& r) {
    // Fills the five recorded fields in the order of Record, then records them.
    st.CSlen = r[0];
    st.Rule = r[1];
    st.incr = r[2];
    st.I = r[3];
    st.J = r[4];
    RecordHistory(st);
}

TEST(RecordHistory, FirstRecordAfterResetGoesToRow1) {
    FigureState st;
    PlainModel win;
    st.HistPos = 5;
    st.RepeatSeen = 1;
    st.Hist[3] = {1, 1, 1, 1, 1};
    // ResetState must clear the ring, its position and RepeatSeen.
    ResetState(st, win);
    Record5(st, {16, 2, 3, 11, 24});
    EXPECT_EQ(st.HistPos, 1);
    // The ring has eight rows.
    EXPECT_EQ(st.HistLen, 8);
    EXPECT_EQ(st.Hist[1], (Record{16, 2, 3, 11, 24}));
    // Old rows are zeroed as well.
    EXPECT_EQ(st.Hist[3], Record{});
    EXPECT_EQ(st.RepeatSeen, 0);
}

TEST(RecordHistory, SameStateTwiceInARowIsARepetition) {
    FigureState st;
    // A default state starts at HistPos 0, so the first record lands in row 1.
    Record5(st, {16, 2, 3, 11, 24});
    EXPECT_EQ(st.RepeatSeen, 0);
    // The second, identical record matches row 1 straight away.
    Record5(st, {16, 2, 3, 11, 24});
    EXPECT_EQ(st.RepeatSeen, 1);
    EXPECT_EQ(st.HistPos, 2);
    EXPECT_EQ(st.Hist[2], st.Hist[1]);
}

class RecordHistoryOneFieldDiffers : public ::testing::TestWithParam<int> {};

TEST_P(RecordHistoryOneFieldDiffers, IsNoRepetition) {
    FigureState st;
    Record r{16, 2, 3, 11, 24};
    Record5(st, r);
    // One field raised by 1; a single difference is enough to be no match.
    r[static_cast<std::size_t>(GetParam())] += 1;
    Record5(st, r);
    EXPECT_EQ(st.RepeatSeen, 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, RecordHistoryOneFieldDiffers, ::testing::Range(0, 5));

// The same state comes back after `between` other records: it still counts
// when it was recorded up to seven calls earlier, no longer at eight.
class RecordHistoryRing : public ::testing::TestWithParam<int> {};

TEST_P(RecordHistoryRing, StateStillInTheRing) {
    const int between = GetParam();
    FigureState st;
    st.HistPos = 6;  // the ring continues wherever it stands: 7, 0, 1, ...
    const Record repeated{20, 1, 5, 2, 12};
    Record5(st, repeated);
    for (int k = 0; k < between; ++k) Record5(st, {20, 1, 5, 3 + k, 13 + k});
    ASSERT_EQ(st.RepeatSeen, 0);
    Record5(st, repeated);
    // From HistPos 6 the first copy lands in row 7; at between = 6 the second lands in row 6 with
    // row 7 intact, while at between = 7 the second takes row 7 itself.
    EXPECT_EQ(st.RepeatSeen, between <= 6 ? 1 : 0) << "recorded " << between + 1 << " calls earlier";
    // The ring advances one row per record, modulo 8.
    EXPECT_EQ(st.HistPos, (6 + between + 2) % 8);
}

// between runs from 0 to 8, covering both sides of the boundary.
INSTANTIATE_TEST_SUITE_P(Gaps, RecordHistoryRing, ::testing::Range(0, 9));

}  // namespace
}  // namespace cw
