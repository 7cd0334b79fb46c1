/*
 * Searches for sets of crossings whose weave reversal lets the moves unravel the figure.
 * WeaveCandidates lists the positive terms no higher than DesignMaxLabel that are not in
 * WeaveDone. WeaveChangeUnravels checks a set with acceptable, reverses it with reverseWeave on a
 * copy of the state and runs analyse on that copy. SuggestWeaveChanges tries sets of growing size
 * and stops after the first size with a working set, or when cancelled or out of time; it may then
 * ask provenUnknot about single reversals. DescribeSuggestResult turns the result into the summary
 * text.
 */
#include "core/weave_suggest.h"

#include <algorithm>
#include <cstdlib>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"

namespace cw {
namespace {

// Whether Change weave of: would take `crossings` as one entry now: each a
// candidate under 1000, none twice, and room for them all.
bool acceptable(const FigureState& st, const std::vector<int>& crossings) {
    // The room left is kWeaveSlots minus the entries already recorded, so a set that would
    // overflow WeaveDone is refused before anything else is checked.
    if (st.WeaveDoneCount + static_cast<int>(crossings.size()) > kWeaveSlots) return false;
    // WeaveCandidates returns its list sorted, which binary_search needs.
    const std::vector<int> candidates = WeaveCandidates(st);
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        if (crossings[k] >= 1000 || !std::binary_search(candidates.begin(), candidates.end(), crossings[k]))
            return false;
        // Each crossing is compared only with the ones before it, so {4, 7, 4} fails at k = 2.
        if (std::find(crossings.begin(), crossings.begin() + static_cast<std::ptrdiff_t>(k), crossings[k]) !=
            crossings.begin() + static_cast<std::ptrdiff_t>(k))
            return false;
    }
    return true;
}

// Reverses over and under at `crossings` (acceptable ones) and records them
// as reversed, as Change weave of: does.
void reverseWeave(FigureState& st, const std::vector<int>& crossings) {
    for (int crossing : crossings) {
        // acceptable has already checked the room, so this index stays below kWeaveSlots.
        // WeaveText gets each label followed by a space.
        st.WeaveDone[static_cast<std::size_t>(st.WeaveDoneCount++)] = crossing;
        st.WeaveText += std::to_string(crossing) + " ";
    }
    for (int p = 0; p < st.CSlen; ++p) {
        auto& t = st.Terms[static_cast<std::size_t>(p)];
        // The sign is ignored when matching, so both occurrences of a crossing flip: for crossing
        // 5, the terms 5 and -5 become -5 and 5.
        if (std::find(crossings.begin(), crossings.end(), std::abs(t)) != crossings.end()) t = -t;
    }
}

}  // namespace

// Joins the labels with single spaces: {3, 12} gives "3 12", and an empty set gives an empty
// string.
std::string WeaveEntryText(const std::vector<int>& crossings) {
    std::string out;
    for (int c : crossings) {
        if (!out.empty()) out += ' ';
        out += std::to_string(c);
    }
    return out;
}

std::vector<int> WeaveCandidates(const FigureState& st) {
    std::vector<int> out;
    for (int p = 0; p < st.CSlen; ++p) {
        const int t = st.Terms[static_cast<std::size_t>(p)];
        // Negative terms and labels above DesignMaxLabel are skipped, so each candidate comes from
        // a positive occurrence of a design crossing.
        if (t <= 0 || t > st.DesignMaxLabel) continue;
        const auto done = st.WeaveDone.begin();
        // Crossings already recorded in WeaveDone are not offered again.
        if (std::find(done, done + st.WeaveDoneCount, t) != done + st.WeaveDoneCount) continue;
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool WeaveChangeUnravels(const FigureState& st, const std::vector<int>& crossings) {
    if (st.CSlen == 0) return false;
    // An empty set skips acceptable and analyses the copy unchanged, which is how
    // SuggestWeaveChanges tests AlreadyUnravels.
    if (!crossings.empty() && !acceptable(st, crossings)) return false;
    // Everything is changed on a copy, so the caller's Terms, WeaveDone, WeaveText and TraceMode
    // stay as they were.
    FigureState copy = st;
    copy.TraceMode = "no";
    reverseWeave(copy, crossings);
    return analyse(copy).unravelled;
}

SuggestResult SuggestWeaveChanges(const FigureState& st, const SuggestOptions& options) {
    SuggestResult result;
    if (st.CSlen == 0) {
        result.outcome = SuggestResult::Outcome::NoSequence;
        return result;
    }
    if (WeaveChangeUnravels(st, {})) {
        result.outcome = SuggestResult::Outcome::AlreadyUnravels;
        return result;
    }

    result.candidates = WeaveCandidates(st);
    const auto& cand = result.candidates;
    const int n = static_cast<int>(cand.size());
    const int room = kWeaveSlots - st.WeaveDoneCount;
    // For example, maxSetSize 3 with 5 candidates and room for 2 gives 2. When this is 0 the loop
    // never runs and searchedUpTo stays 0.
    const int largest = std::min({options.maxSetSize, n, room});
    const auto deadline = std::chrono::steady_clock::now() + options.budget;

    // Called before every simulation. It records why the search stopped, in cancelled or
    // budgetHit, for DescribeSuggestResult.
    auto stop = [&]() {
        if (options.cancel && options.cancel->load()) {
            result.cancelled = true;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result.budgetHit = true;
            return true;
        }
        return false;
    };

    std::vector<int> index;
    std::vector<int> set;
    for (int size = 1; size <= largest; ++size) {
        // Every combination of `size` candidates, in lexicographic order.
        index.resize(static_cast<std::size_t>(size));
        // The first combination is the first `size` candidates: {0, 1, ..., size-1}.
        for (int k = 0; k < size; ++k) index[static_cast<std::size_t>(k)] = k;
        bool complete = true;
        for (;;) {
            if (stop()) {
                complete = false;
                break;
            }
            set.clear();
            for (int k : index) set.push_back(cand[static_cast<std::size_t>(k)]);
            ++result.tried;
            if (WeaveChangeUnravels(st, set)) result.sets.push_back(set);
            // Progress is reported after every 16th set tried.
            if (options.progress && result.tried % 16 == 0) options.progress(result.tried);

            // Finds the rightmost index below its highest value n - size + k. With n = 4 and size
            // 2 the order is {0,1} {0,2} {0,3} {1,2} {1,3} {2,3}. From {0,3}, index 1 is at its
            // highest (3), so index 0 becomes 1 and index 1 becomes 2.
            int k = size - 1;
            while (k >= 0 && index[static_cast<std::size_t>(k)] == n - size + k) --k;
            if (k < 0) break;
            ++index[static_cast<std::size_t>(k)];
            for (int l = k + 1; l < size; ++l)
                index[static_cast<std::size_t>(l)] = index[static_cast<std::size_t>(l - 1)] + 1;
        }
        // A size that was interrupted does not count as searched.
        if (complete) result.searchedUpTo = size;
        // Stopping after the first size that has results keeps every set the same and smallest
        // size.
        if (!result.sets.empty() || !complete) break;
    }
    // The outcome is Found even when the search was stopped partway through a size.
    result.outcome = result.sets.empty() ? SuggestResult::Outcome::NoneFound : SuggestResult::Outcome::Found;

    // This phase runs after a budget stop but not after a cancel, and it has its own deadline.
    if (options.provenUnknot && !result.cancelled) {
        const auto verdictDeadline = std::chrono::steady_clock::now() + options.verdictBudget;
        for (int crossing : cand) {
            if (std::chrono::steady_clock::now() >= verdictDeadline) break;
            if (options.cancel && options.cancel->load()) break;
            const std::vector<int> set{crossing};
            // Singles that already work are skipped, and so are those the moves finish.
            if (std::find(result.sets.begin(), result.sets.end(), set) != result.sets.end()) continue;
            if (WeaveChangeUnravels(st, set)) continue;
            // nullopt counts the same as false: only a proven unknot is listed.
            if (options.provenUnknot(ReversedTerms(st, set)).value_or(false)) result.unknotSets.push_back(set);
        }
    }
    return result;
}

// Flips the terms the same way reverseWeave does, but returns them without checking the set or
// touching the state.
std::vector<int> ReversedTerms(const FigureState& st, const std::vector<int>& crossings) {
    std::vector<int> terms;
    for (int p = 0; p < st.CSlen; ++p) {
        const int t = st.Terms[static_cast<std::size_t>(p)];
        const bool reverse = std::find(crossings.begin(), crossings.end(), std::abs(t)) != crossings.end();
        terms.push_back(reverse ? -t : t);
    }
    return terms;
}

namespace {

// The working sets as the summary names them: `sets` sets of `size`
// crossings each, both at least 1.
std::string workingSets(std::size_t sets, std::size_t size) {
    const std::string crossings = std::to_string(size) + " crossing" + (size == 1 ? "" : "s");
    // For example, sets 1 and size 1 give "this one crossing"; sets 3 and size 2 give "any one of
    // these 3 sets of 2 crossings".
    if (sets == 1) return size == 1 ? "this one crossing" : "these " + crossings + " together";
    if (size == 1) return "any one of these " + std::to_string(sets) + " crossings";
    return "any one of these " + std::to_string(sets) + " sets of " + crossings;
}

}  // namespace

std::string DescribeSuggestResult(const SuggestResult& r) {
    auto plural = [](std::size_t n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    switch (r.outcome) {
        case SuggestResult::Outcome::NoSequence: return "ENTER SEQUENCE and Check Input first";
        case SuggestResult::Outcome::AlreadyUnravels:
            return "The figure already unravels: Analyse Sequence needs no weave change.";
        case SuggestResult::Outcome::Found: {
            // Found means at least one set was stored, so front() is valid, and all sets have the
            // same size.
            std::string text = "Reversing " + workingSets(r.sets.size(), r.sets.front().size()) +
                               " unravels the figure.";
            if (r.budgetHit) text += " The search stopped at its time limit; there may be more.";
            if (r.cancelled) text += " The search was cancelled; there may be more.";
            return text;
        }
        case SuggestResult::Outcome::NoneFound: break;
    }
    // There is no crossing left to try.
    if (r.candidates.empty()) return "No crossing of the design is left to reverse.";
    std::string text;
    // When searchedUpTo is 0 and the search was neither stopped nor cancelled, largest was 0: no
    // room is left in WeaveDone, or maxSetSize is 0.
    if (r.searchedUpTo > 0)
        text = "No change of weave at up to " + plural(static_cast<std::size_t>(r.searchedUpTo), "crossing") +
               " unravels the figure with these moves.";
    else if (!r.budgetHit && !r.cancelled)
        return "No more crossings can be reversed before the next Check Input.";
    else
        text = "No working change found among single crossings so far.";
    if (r.budgetHit) {
        text += " The search stopped at its time limit";
        // The size that was interrupted is one above the last complete size: with searchedUpTo 2
        // the message names sets of 3.
        text += r.searchedUpTo > 0 ? " while trying sets of " + std::to_string(r.searchedUpTo + 1) + "." : ".";
    }
    if (r.cancelled) text += " The search was cancelled.";
    return text;
}

}  // namespace cw
