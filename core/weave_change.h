// Change weave of: reverses over and under at the listed crossings
// (changeWeave, answering in a value), and its click handler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cw {

class WindowModel;
struct FigureState;

// The two reserved entries of the weave entry box that switch trace mode on
// and off. Each is the whole entry: one character that is neither a digit
// nor a space, so no ordinary entry can equal it.
inline constexpr const char* kTraceOnCode = "+";
inline constexpr const char* kTraceOffCode = "-";

// What an entry of the weave entry box did.
struct WeaveChangeResult {
    enum class Outcome {
        TraceOn,   // the entry was kTraceOnCode: trace mode is on
        TraceOff,  // the entry was kTraceOffCode: trace mode is off
        Changed,   // the weave was reversed at `reversed`
        Refused,   // nothing was reversed; `message` says why
    };
    Outcome outcome = Outcome::Refused;
    std::vector<int> reversed;  // the crossings reversed, in the order entered
    std::string message;        // the refusal, for the message line
};

// Reads `entry` and, when every crossing in it may be reversed, reverses
// them in the stored terms, adding them to WeaveDone and WeaveText. A trace
// code sets TraceMode. A refused entry leaves the terms and the crossings
// done unchanged (WeaveEntry and WeaveCount hold what was read of it).
WeaveChangeResult changeWeave(FigureState& st, std::string_view entry);

// The click handler of Change weave of:: changeWeave on the text of Edit2,
// its outcome shown in the window.
void Button4Click(FigureState& st, WindowModel& win);

}  // namespace cw
