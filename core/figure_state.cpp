/*
 * Clears the per-figure part of the state together with the window controls that show it, writes a
 * sequence as text and puts a coloured message on the message line.
 */
#include "core/figure_state.h"

#include <charconv>

#include "core/window_model.h"

namespace cw {

void ResetState(FigureState& st, WindowModel& win) {
    win.setText(Control::SeqMemo, "");
    win.setText(Control::Label8, "");
    st.Terms.fill(0);
    st.Locked.fill(0);
    st.Doomed.fill(0);
    st.CSlen = 0;
    win.setText(Control::Edit2, "");
    win.setText(Control::WeaveMemo, "");
    st.WeaveEntry.fill(0);
    st.WeaveDone.fill(0);
    st.WeaveCount = 0;
    st.WeaveDoneCount = 0;
    st.WeaveText.clear();
    st.MovePos.fill(0);
    st.HistPos = 0;
    for (auto& row : st.Hist) row.fill(0);
    st.RepeatSeen = 0;
}

std::string SequenceText(const FigureState& st) {
    // Room for the longest term of 32 bits and its space.
    std::string out(static_cast<std::size_t>(st.CSlen) * 12, '\0');
    char* at = out.data();
    char* const stop = at + out.size();
    for (int p = 0; p < st.CSlen; ++p) {
        at = std::to_chars(at, stop, st.Terms[static_cast<std::size_t>(p)]).ptr;
        *at++ = ' ';
    }
    // Trims the bytes the terms did not use.
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

void ShowMessage(WindowModel& win, int colour, const std::string& text) {
    win.setLabel8Color(colour);
    win.setText(Control::Label8, text);
}

}  // namespace cw
