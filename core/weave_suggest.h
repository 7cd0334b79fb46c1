// Suggests weave changes that let the moves unravel the stored figure.
//
// Each candidate is a set of crossings that Change weave of: would accept
// right now (crossings of the design, still in the sequence, not reversed
// yet). A candidate works when that entry followed by Analyse Sequence would
// report that the figure unravels; this is simulated on a copy of the whole
// state, never on the caller's. Single crossings are tried first, then
// pairs, then triples, within a time budget.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cw {

struct FigureState;

struct SuggestOptions {
    std::chrono::milliseconds budget{2000};
    int maxSetSize = 3;
    // Called now and then with the number of candidates tried so far.
    std::function<void(long tried)> progress;
    // Set from another thread to stop the search early.
    const std::atomic<bool>* cancel = nullptr;
    // Optional proof that a sequence is an unknot (true), is not (false),
    // or could not be decided (nullopt). When given, every single crossing
    // whose reversal the moves cannot finish is asked about, within
    // verdictBudget, after the search.
    std::function<std::optional<bool>(const std::vector<int>& terms)> provenUnknot;
    std::chrono::milliseconds verdictBudget{3000};
};

struct SuggestResult {
    enum class Outcome {
        NoSequence,        // nothing stored to work on
        AlreadyUnravels,   // Analyse Sequence unravels it without a change
        Found,             // sets holds the working sets of the smallest size
        NoneFound,         // no set up to searchedUpTo works
    };
    Outcome outcome = Outcome::NoneFound;
    std::vector<std::vector<int>> sets;  // crossings of each working set, ascending
    int searchedUpTo = 0;                // the largest set size searched completely
    bool budgetHit = false;              // stopped by the time budget
    bool cancelled = false;              // stopped by the caller
    long tried = 0;                      // candidates simulated
    std::vector<int> candidates;         // crossings the search could use
    // Single reversals that give an unknot which the moves do not finish.
    std::vector<std::vector<int>> unknotSets;
};

// The crossings Change weave of: would accept now, ascending.
std::vector<int> WeaveCandidates(const FigureState& st);

// Whether reversing `crossings` and analysing unravels the figure, judged
// on a copy of `st`.
bool WeaveChangeUnravels(const FigureState& st, const std::vector<int>& crossings);

SuggestResult SuggestWeaveChanges(const FigureState& st, const SuggestOptions& options = {});

// The terms of the stored sequence with the crossings reversed.
std::vector<int> ReversedTerms(const FigureState& st, const std::vector<int>& crossings);

// The summary shown above the list of working sets.
std::string DescribeSuggestResult(const SuggestResult& result);

// The entry for the weave entry box: the crossings separated by spaces.
std::string WeaveEntryText(const std::vector<int>& crossings);

}  // namespace cw
