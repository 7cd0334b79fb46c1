// Analyse Sequence: the pass scheduler.
//
// Two cycles alternate. Each opens with cancelling passes at distance 1,
// repeated while the sequence shrinks, then scans growing distances for a
// Move 3: cycle A with Rule 1 at distances 3, 5, 7, ..., cycle B with Rule 2
// at distances 2, 3, 4, .... A pass that applied a Move 3 (MaxLabel grew)
// restarts a cycle; a scan that runs out ends its cycle, and the other cycle
// runs only when this one was entered from it.
#include "core/analysis/analysis.h"
#include "core/analysis/quiet_passes.h"
#include "core/figure_state.h"
#include "core/window_model.h"

namespace cw {
namespace {

enum class Next { CycleA, CycleB, Finish };

// The analysis stops after a Move 3 pass once the repetition guard has
// fired or the attempt limit has been reached.
bool stopped(const FigureState& st) { return st.RepeatSeen == 1 || st.LimitReached == 1; }

// A distance-1 stage of two passes. Returns true when it emptied the sequence.
template <typename First, typename Second>
bool cancellingStage(FigureState& st, WindowModel& win, detail::QuietPasses& quiet, First first, Second second) {
    st.incr = 1;
    first(st, win);
    quiet.ranInFull();
    if (st.CSlen == 0) return true;
    st.incr = 1;
    second(st, win);
    quiet.ranInFull();
    return st.CSlen == 0;
}

Next cycleA(FigureState& st, WindowModel& win, detail::QuietPasses& quiet, int& rule1Moved, int rule2Moved) {
    for (;;) {
        rule1Moved = 0;
        st.PrevCSlen = st.CSlen;
        if (cancellingStage(st, win, quiet, Rule2Search, Rule1Search)) return Next::Finish;
        if (st.CSlen < st.PrevCSlen) continue;

        bool restart = false;
        st.incr = 3;
        do {
            st.PrevMaxLabel = st.MaxLabel;
            if (quiet.rule1Empty(st)) {
                quiet.rule1(st, win);
            } else {
                if (!quiet.rule1(st, win, true)) Rule1Search(st, win);
                quiet.ranInFull();
            }
            if (stopped(st)) return Next::Finish;
            if (st.MaxLabel > st.PrevMaxLabel) {
                TraceStep(st, win);
                if (st.incr == 3) {
                    rule1Moved = 1;
                    return Next::CycleB;
                }
                restart = true;
                break;
            }
            st.incr += 2;
        } while (st.incr <= st.CSlen - 3);
        if (restart) continue;

        return rule2Moved == 1 ? Next::CycleB : Next::Finish;
    }
}

Next cycleB(FigureState& st, WindowModel& win, detail::QuietPasses& quiet, int rule1Moved, int& rule2Moved) {
    for (;;) {
        rule2Moved = 0;
        st.PrevCSlen = st.CSlen;
        if (cancellingStage(st, win, quiet, Rule1Search, Rule2Search)) return Next::Finish;
        if (st.CSlen < st.PrevCSlen) continue;

        bool restart = false;
        st.incr = 2;
        do {
            st.PrevMaxLabel = st.MaxLabel;
            if (quiet.rule2Empty(st)) {
                quiet.rule2(st, win);
            } else {
                Rule2Search(st, win);
                quiet.ranInFull();
            }
            if (stopped(st)) return Next::Finish;
            if (st.MaxLabel > st.PrevMaxLabel) {
                TraceStep(st, win);
                if (st.incr == 2) {
                    rule2Moved = 1;
                    return Next::CycleA;
                }
                restart = true;
                break;
            }
            st.incr += 1;
            // The bound is (CSlen - 4) / 2 taken in floating point, which
            // for whole numbers is the same as 2 * incr <= CSlen - 4.
        } while (2 * st.incr <= st.CSlen - 4);
        if (restart) continue;

        return rule1Moved == 1 ? Next::CycleA : Next::Finish;
    }
}

}  // namespace

void AnalyseSequence(FigureState& st, WindowModel& win) {
    win.setText(Control::SeqMemo, "");
    win.setText(Control::Label8, "");
    win.setLabel8Color(kRed);
    st.Move3Attempts = 0;
    st.LimitReached = 0;

    int rule1Moved = 0;
    int rule2Moved = 1;
    detail::QuietPasses quiet;
    Next next = Next::CycleA;
    while (next != Next::Finish) {
        next = next == Next::CycleA ? cycleA(st, win, quiet, rule1Moved, rule2Moved)
                                    : cycleB(st, win, quiet, rule1Moved, rule2Moved);
    }

    if (st.CSlen == 0) {
        win.setText(Control::SeqMemo, "");
        ShowMessage(win, kBlue, kUnravelsMessage);
    } else {
        win.setText(Control::SeqMemo, SequenceText(st));
        ShowMessage(win, kRed, kTryWeaveMessage);
    }
}

void Button2Click(FigureState& st, WindowModel& win) {
    if (st.CSlen == 0) {
        ShowMessage(win, kRed, kNoSequenceMessage);
        win.setText(Control::SeqMemo, "");
        return;
    }
    AnalyseSequence(st, win);
}

}  // namespace cw
