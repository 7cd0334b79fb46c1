// The first form of Check Input (quadratic pairing and gap loops), kept
// unchanged as the yardstick of the differential tests: parses the typed
// sequence, validates it and stores it.
#pragma once

#include "core/window_model.h"

namespace cw::reference {

using cw::WindowModel;
struct FigureState;

// The click handler of Check Input. Starts afresh with ResetState, then on
// success stores the terms and shows them in SeqMemo; on any problem shows
// one red message and leaves no sequence stored.
void Button1Click(FigureState& st, WindowModel& win);

}  // namespace cw::reference
