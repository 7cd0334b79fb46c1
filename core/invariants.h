// Consistency checks of the shared state, for tests and fuzzers.
//
// CheckInvariants looks at a FigureState and the window it drives, as a
// handler leaves them, and names the first rule that does not hold. It does
// not apply in the middle of an analysis (the passes break some rules for a
// moment, and the trace step shows other text in SeqMemo).
#pragma once

#include <string>

namespace cw {

class WindowModel;
struct FigureState;

// Returns the empty string when every rule holds, otherwise a description of
// the first one broken:
//   - CSlen lies in 0..400, and LastIdx = CSlen - 1 when CSlen > 0;
//   - with a sequence stored: no term is 0, every label occurs exactly twice
//     with opposite signs, an even number of terms stands between its two
//     occurrences, and MaxLabel is at least every label;
//   - SeqMemo shows the stored sequence text (empty when none is stored);
//   - WeaveCount and WeaveDoneCount lie in 0..81, and WeaveText and the
//     WeaveMemo text both equal WeaveDone[0..WeaveDoneCount) written in
//     decimal, each followed by one space;
//   - RepeatSeen is 0 or 1, HistPos lies in 0..7;
//   - TraceMode is "yes" or "no" (FormCreate sets it, so call this after it).
std::string CheckInvariants(const FigureState& st, const WindowModel& win);

}  // namespace cw
