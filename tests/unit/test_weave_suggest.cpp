// The weave-change search: which reversals let the moves unravel a figure.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "core/weave_change.h"
#include "core/weave_suggest.h"
#include "ui/catalogue.h"

namespace cw {
namespace {

// Types the sequence into Inputpanel and runs Button1Click (Check Input), so st holds a checked
// sequence before any search. A failed check is not detected here; each test relies on its
// sequence passing.
struct Checked {
    PlainModel win;
    FigureState st;
    explicit Checked(std::string_view sequence) {
        win.setText(Control::Inputpanel, std::string(sequence));
        Button1Click(st, win);
    }
};

using Sets = std::vector<std::vector<int>>;

TEST(WeaveSuggest, SingleReversalsOfTheSamples) {
    struct Row {
        int item;
        Sets sets;
    };
    // Item 3 lists ten single crossings up to 28. All of these are sets of one, which is why
    // searchedUpTo must stay at 1.
    const Row rows[] = {
        {0, {{1}, {2}, {3}, {4}}},
        {3, {{5}, {7}, {8}, {9}, {10}, {11}, {24}, {25}, {27}, {28}}},
    };
    for (const Row& row : rows) {
        // List item 4 is empty, so items after it map to catalogue entry item - 1. Both rows here
        // are below 4 and take the first branch.
        const auto& entry = row.item < 4 ? kSampleCatalogue[static_cast<std::size_t>(row.item)]
                                         : kSampleCatalogue[static_cast<std::size_t>(row.item - 1)];
        Checked c(entry.sequence);
        SuggestOptions options;
        // A 60-second budget is meant never to run out, so budgetHit must stay false and the whole
        // size-1 level is searched.
        options.budget = std::chrono::seconds(60);
        const SuggestResult r = SuggestWeaveChanges(c.st, options);
        EXPECT_EQ(r.outcome, SuggestResult::Outcome::Found) << "item " << row.item;
        EXPECT_EQ(r.sets, row.sets) << "item " << row.item;
        EXPECT_EQ(r.searchedUpTo, 1);
        EXPECT_FALSE(r.budgetHit);
    }
}

// No single reversal unravels this figure, so the search goes on to pairs (searchedUpTo 2). Each
// of the 43 pairs is also checked on its own with WeaveChangeUnravels.
TEST(WeaveSuggest, SecondSampleNeedsPairs) {
    Checked c(kSampleCatalogue[1].sequence);
    SuggestOptions options;
    options.budget = std::chrono::seconds(60);
    const SuggestResult r = SuggestWeaveChanges(c.st, options);
    EXPECT_EQ(r.outcome, SuggestResult::Outcome::Found);
    EXPECT_EQ(r.searchedUpTo, 2);
    EXPECT_EQ(r.sets.size(), 43u);
    for (const auto& set : r.sets) {
        ASSERT_EQ(set.size(), 2u);
        EXPECT_TRUE(WeaveChangeUnravels(c.st, set));
    }
}

// Checks WeaveChangeUnravels against what a user sees. For each crossing a fresh window runs
// Button4Click (Change weave) and then Button2Click (Analyse), and a blue Label8 means it
// unravels. A fresh window per crossing keeps one reversal from carrying into the next. c itself
// is never reversed.
TEST(WeaveSuggest, EveryFoundSetReallyUnravelsThroughTheHandlers) {
    Checked c(kSampleCatalogue[0].sequence);
    for (int crossing = 1; crossing <= 5; ++crossing) {
        Checked fresh(kSampleCatalogue[0].sequence);
        fresh.win.setText(Control::Edit2, std::to_string(crossing));
        Button4Click(fresh.st, fresh.win);
        Button2Click(fresh.st, fresh.win);
        const bool blue = fresh.win.label8Color() == kBlue;
        EXPECT_EQ(WeaveChangeUnravels(c.st, {crossing}), blue) << crossing;
    }
}

// An entry that Change weave of: refuses never counts as unravelling, even
// where each crossing of it alone would.
TEST(WeaveSuggest, EntriesTheHandlerRefusesNeverUnravel) {
    // The refused flag is what Button4Click is expected to do with the entry after crossing 5 has
    // already been reversed. So {5, 2} is refused because of that earlier reversal.
    struct Row {
        const char* name;
        std::vector<int> crossings;
        bool refused;
    };
    const Row rows[] = {
        {"one", {1}, false},          {"pair", {1, 2}, false},      {"twice", {1, 1}, true},
        {"zero", {0}, true},          {"notInDesign", {1, 6}, true}, {"overLimit", {1, 1000}, true},
        {"alreadyReversed", {5, 2}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Checked c(kSampleCatalogue[0].sequence);
        // Reversing 5 first makes the later entry {5, 2} repeat an earlier change.
        c.win.setText(Control::Edit2, "5");
        Button4Click(c.st, c.win);
        // The handler's own judgement of the entry, on a copy.
        Checked handler(kSampleCatalogue[0].sequence);
        // The handler window gets a copy of c.st, with 5 already reversed, so it judges the entry
        // against the same state that c.st gives WeaveChangeUnravels.
        handler.st = c.st;
        handler.win.setText(Control::Edit2, WeaveEntryText(row.crossings));
        Button4Click(handler.st, handler.win);
        // Button4Click leaves Label8 empty when it accepts an entry, so any text there means a
        // refusal.
        const bool refused = !handler.win.text(Control::Label8).empty();
        EXPECT_EQ(refused, row.refused) << handler.win.text(Control::Label8);
        // Analysis runs only for accepted entries, and a refused entry counts as not unravelling
        // whatever Label8's colour is.
        if (!refused) Button2Click(handler.st, handler.win);
        const bool unravels = !refused && handler.win.label8Color() == kBlue;
        EXPECT_EQ(WeaveChangeUnravels(c.st, row.crossings), unravels);
    }
}

// A default FigureState has no checked sequence and gives NoSequence. "-1 -2 2 1" unravels
// unchanged and gives AlreadyUnravels before any search.
TEST(WeaveSuggest, NothingToDo) {
    FigureState empty;
    EXPECT_EQ(SuggestWeaveChanges(empty).outcome, SuggestResult::Outcome::NoSequence);

    Checked opening("-1 -2 2 1");
    EXPECT_EQ(SuggestWeaveChanges(opening.st).outcome, SuggestResult::Outcome::AlreadyUnravels);
}

TEST(WeaveSuggest, LeavesTheStateUntouched) {
    // Reversing crossing 1 and analysing first puts a changed, non-trivial state in place. The
    // search must then leave every field of it as it was.
    Checked c(kSampleCatalogue[3].sequence);
    c.win.setText(Control::Edit2, "1");
    Button4Click(c.st, c.win);
    Button2Click(c.st, c.win);
    const FigureState before = c.st;
    const SuggestResult r = SuggestWeaveChanges(c.st);
    // tried > 0 shows that the search ran, so the equality below is not met just by returning
    // early.
    EXPECT_GT(r.tried, 0);
    EXPECT_TRUE(c.st == before) << "the search changed the window's own state";
}

// Candidates leave out crossings already reversed, and after analysis they also leave out
// crossings no longer in the sequence.
TEST(WeaveSuggest, ReversedAndRemovedCrossingsAreLeftOut) {
    Checked c(kSampleCatalogue[0].sequence);
    c.win.setText(Control::Edit2, "5");
    Button4Click(c.st, c.win);
    // Only 5 has been reversed so far, so crossings 1 to 4 of the five remain.
    EXPECT_EQ(WeaveCandidates(c.st), (std::vector<int>{1, 2, 3, 4}));
    Button2Click(c.st, c.win);  // leaves 3 -2 1 -3 2 -1 ... with 5 reversed
    for (int crossing : WeaveCandidates(c.st)) {
        EXPECT_NE(crossing, 5);
        bool present = false;
        // Scans the first CSlen terms for the positive label of the candidate.
        for (int p = 0; p < c.st.CSlen; ++p) present |= c.st.Terms[static_cast<std::size_t>(p)] == crossing;
        EXPECT_TRUE(present) << crossing;
    }
}

TEST(WeaveSuggest, BudgetAndCancelStopTheSearch) {
    Checked c(kSampleCatalogue[1].sequence);
    SuggestOptions options;
    // A zero budget stops the search before it finishes even the size-1 level. So searchedUpTo is
    // 0 and nothing is found.
    options.budget = std::chrono::milliseconds(0);
    SuggestResult r = SuggestWeaveChanges(c.st, options);
    EXPECT_TRUE(r.budgetHit);
    EXPECT_EQ(r.searchedUpTo, 0);
    EXPECT_EQ(r.outcome, SuggestResult::Outcome::NoneFound);

    // The cancel flag is already set when the search starts, so it stops before trying any set
    // (tried 0).
    std::atomic<bool> cancel{true};
    options.budget = std::chrono::seconds(60);
    options.cancel = &cancel;
    r = SuggestWeaveChanges(c.st, options);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.tried, 0);
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// Results are built by hand, with no search, so only DescribeSuggestResult is under test. Copies
// vary a single field each: budgetHit adds the time-limit sentence. With searchedUpTo 1 and the
// budget hit, the text names the next size, sets of 2. A NoneFound result with no candidates gets
// the "nothing left to reverse" text instead of the size-limit text.
TEST(WeaveSuggest, Summaries) {
    SuggestResult found;
    found.outcome = SuggestResult::Outcome::Found;
    found.sets = {{1}, {2}};
    found.searchedUpTo = 1;
    found.candidates = {1, 2, 3};
    SuggestResult partial = found;
    partial.budgetHit = true;
    SuggestResult none;
    none.outcome = SuggestResult::Outcome::NoneFound;
    none.candidates = {1, 2};
    none.searchedUpTo = 2;
    SuggestResult noneBudget = none;
    noneBudget.searchedUpTo = 1;
    noneBudget.budgetHit = true;
    SuggestResult nothingLeft;
    nothingLeft.outcome = SuggestResult::Outcome::NoneFound;
    SuggestResult unravels;
    unravels.outcome = SuggestResult::Outcome::AlreadyUnravels;
    SuggestResult empty;
    empty.outcome = SuggestResult::Outcome::NoSequence;

    const std::pair<const SuggestResult*, std::string> rows[] = {
        {&found, "Reversing any one of these 2 crossings unravels the figure."},
        {&partial,
         "Reversing any one of these 2 crossings unravels the figure. The search stopped at its time limit; there "
         "may be more."},
        {&none, "No change of weave at up to 2 crossings unravels the figure with these moves."},
        {&noneBudget,
         "No change of weave at up to 1 crossing unravels the figure with these moves. The search stopped at its "
         "time limit while trying sets of 2."},
        {&nothingLeft, "No crossing of the design is left to reverse."},
        {&unravels, "The figure already unravels: Analyse Sequence needs no weave change."},
        {&empty, "ENTER SEQUENCE and Check Input first"},
    };
    // Each row compares the whole sentence exactly, punctuation included.
    for (const auto& [result, text] : rows) EXPECT_EQ(DescribeSuggestResult(*result), text);
}

// One set or many, of one crossing or more: each count in its own number.
TEST(WeaveSuggest, SummaryCountsInSingularAndPlural) {
    // Wording depends on two counts: the number of sets and the size of each set. {{2}} gives
    // "this one crossing", and {{1, 2}, {3, 4}} gives "2 sets of 2 crossings".
    struct Row {
        std::vector<std::vector<int>> sets;
        const char* text;
    };
    const Row rows[] = {
        {{{2}}, "Reversing this one crossing unravels the figure."},
        {{{2}, {4}}, "Reversing any one of these 2 crossings unravels the figure."},
        {{{1}, {2}, {3}, {4}}, "Reversing any one of these 4 crossings unravels the figure."},
        {{{2, 5}}, "Reversing these 2 crossings together unravels the figure."},
        {{{1, 2, 3}}, "Reversing these 3 crossings together unravels the figure."},
        {{{1, 2}, {3, 4}}, "Reversing any one of these 2 sets of 2 crossings unravels the figure."},
        {{{1, 2, 3}, {2, 3, 4}, {3, 4, 5}}, "Reversing any one of these 3 sets of 3 crossings unravels the figure."},
    };
    for (const Row& row : rows) {
        SuggestResult r;
        r.outcome = SuggestResult::Outcome::Found;
        r.sets = row.sets;
        // searchedUpTo is set to the size of the first set, as a real search that finds sets of
        // that size would leave it.
        r.searchedUpTo = static_cast<int>(row.sets.front().size());
        EXPECT_EQ(DescribeSuggestResult(r), row.text);
    }
}

TEST(WeaveSuggest, VerdictListsUnknotsTheMovesCannotFinish) {
    Checked c(kSampleCatalogue[0].sequence);
    std::vector<std::vector<int>> asked;
    SuggestOptions options;
    // The callback is called with the reversed terms of a set the moves do not finish. Here it
    // returns true for anything, so any set it is asked about goes to unknotSets, and each call is
    // recorded in asked.
    options.provenUnknot = [&](const std::vector<int>& terms) -> std::optional<bool> {
        // Crossing 5 reversed: the only single the moves do not finish.
        asked.push_back(terms);
        return true;
    };
    const SuggestResult r = SuggestWeaveChanges(c.st, options);
    EXPECT_EQ(r.unknotSets, (std::vector<std::vector<int>>{{5}}));
    ASSERT_EQ(asked.size(), 1u);
    // These are sample 0 with both passes of crossing 5 flipped: -5 becomes 5 and 5 becomes -5.
    // The other terms stay as they were.
    EXPECT_EQ(asked[0], (std::vector<int>{3, -4, 5, -2, 1, -3, 4, -5, 2, -1}));

    // Returning nullopt (no verdict) keeps a set out of unknotSets.
    options.provenUnknot = [](const std::vector<int>&) -> std::optional<bool> { return std::nullopt; };
    EXPECT_TRUE(SuggestWeaveChanges(c.st, options).unknotSets.empty());
}

}  // namespace
}  // namespace cw
