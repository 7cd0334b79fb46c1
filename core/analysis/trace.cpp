// Trace mode: shows the terms moved by a Move 3 pass and waits for the user;
// and the passes as the window's handlers run them.
#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/window_model.h"

namespace cw {

// Each term from 0 through LastIdx is written followed by '.' when its Locked flag is 1, or a
// space otherwise; CSlen, Rule and incr come after. For example, terms 3 and -1 with only the
// second locked give "3 -1.  CSlen:…".
std::string TraceText(const FigureState& st) {
    std::string work;
    for (std::int32_t p = 0; p <= st.LastIdx; ++p) {
        const auto s = static_cast<std::size_t>(p);
        work += std::to_string(st.Terms[s]);
        work += st.Locked[s] == 1 ? '.' : ' ';
    }
    work += " CSlen:" + std::to_string(st.CSlen);
    work += " Rule:" + std::to_string(st.Rule);
    work += " incr:" + std::to_string(st.incr);
    return work;
}

void ShowTrace(FigureState& st, WindowModel& win) { win.setText(Control::SeqMemo, TraceText(st)); }

void TraceStep(FigureState& st, const TracePause& pause) {
    // Pauses only when TraceMode is exactly "yes" and a callback is given. A callback that returns
    // false sets TraceMode to "no", so later steps run without stopping.
    if (st.TraceMode != "yes" || !pause) return;
    if (!pause(st, TraceText(st))) st.TraceMode = "no";
}

TracePause windowTracePause(WindowModel& win) {
    // The window is captured by reference, so it must outlive the returned callback. Any dialog
    // answer except cancel keeps tracing.
    return [&win](const FigureState&, const std::string& traceText) {
        win.setText(Control::SeqMemo, traceText);
        win.tracePaused();
        return win.messageDialog(kTraceCaption, kTraceText) != kDialogCancel;
    };
}

void Rule1Search(FigureState& st, WindowModel& win) {
    // Clears Label8 first, then runs the overload that takes no window.
    win.setText(Control::Label8, "");
    Rule1Search(st);
}

void Rule2Search(FigureState& st, WindowModel& win) {
    win.setText(Control::Label8, "");
    Rule2Search(st);
}

}  // namespace cw
