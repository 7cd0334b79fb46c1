// Change weave of: reverses over and under at the listed crossings.
#pragma once

namespace cw {

class WindowModel;
struct FigureState;

// The two reserved entries of the weave entry box that switch trace mode on
// and off. Each is the whole entry: one character that is neither a digit
// nor a space, so no ordinary entry can equal it.
inline constexpr const char* kTraceOnCode = "+";
inline constexpr const char* kTraceOffCode = "-";

// The click handler of Change weave of:.
void Button4Click(FigureState& st, WindowModel& win);

}  // namespace cw
