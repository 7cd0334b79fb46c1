// Check Input: parses the typed sequence, validates it and stores it.
#pragma once

namespace cw {

class WindowModel;
struct FigureState;

// The click handler of Check Input. Starts afresh with ResetState, then on
// success stores the terms and shows them in SeqMemo; on any problem shows
// one red message and leaves no sequence stored.
void Button1Click(FigureState& st, WindowModel& win);

}  // namespace cw
