// Check Input: parses the typed sequence and validates it (checkInput, a
// value), and the handler that stores it and shows it (Button1Click).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sequence.h"

namespace cw {

class WindowModel;
struct FigureState;

// What Check Input makes of a text: the terms, or the first problem with its
// exact message for the message line.
struct CheckResult {
    std::vector<int> terms;                 // the terms read, when ok
    int maxLabel = 0;                       // the largest label, when ok
    std::optional<SequenceProblem> problem;  // none when the text was accepted
    bool ok() const { return !problem.has_value(); }
};

// Reads `text` up to its first character that is not a digit, space or
// minus sign, and checks the terms: at most 200 crossings, labels 1..999,
// every label twice with opposite signs and an even number of terms between
// its two passes, an even number of terms in all. Never throws.
CheckResult checkInput(std::string_view text);

// Stores an accepted check in `st` as Check Input does: the terms, CSlen,
// LastIdx, MaxLabel and DesignMaxLabel (nothing else is touched; on a fresh
// state this is the state Check Input leaves). Requires check.ok().
void storeChecked(FigureState& st, const CheckResult& check);

// The click handler of Check Input. Starts afresh with ResetState, then on
// success stores the terms and shows them in SeqMemo; on any problem shows
// one red message and leaves no sequence stored.
void Button1Click(FigureState& st, WindowModel& win);

}  // namespace cw
