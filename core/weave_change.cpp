#include "core/weave_change.h"

#include <cstdlib>
#include <string>

#include "core/figure_state.h"
#include "core/window_model.h"

namespace cw {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const std::string kEntry = "INVALID ENTRY: ";

// Reads the crossings into WeaveEntry. Returns an error message, or the
// empty string when the entry was read whole.
std::string parseEntry(FigureState& st, const std::string& text) {
    st.WeaveCount = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        int value = 0;
        int digits = 0;
        while (i < text.size() && isDigit(text[i])) {
            if (++digits > 3) return "Keep each value entered under 1000";
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        if (st.WeaveCount >= kWeaveSlots)
            return kEntry + "at most " + std::to_string(kWeaveSlots) + " crossings can be changed at once";
        st.WeaveEntry[static_cast<std::size_t>(st.WeaveCount++)] = value;
    }
    return {};
}

std::string checkEntries(const FigureState& st) {
    const auto entry = [&](int k) { return st.WeaveEntry[static_cast<std::size_t>(k)]; };
    for (int k = 0; k < st.WeaveCount; ++k)
        for (int d = 0; d < st.WeaveDoneCount; ++d)
            if (entry(k) == st.WeaveDone[static_cast<std::size_t>(d)])
                return kEntry + "weave already changed at crossing " + std::to_string(entry(k));
    for (int k = 0; k < st.WeaveCount; ++k)
        for (int l = k + 1; l < st.WeaveCount; ++l)
            if (entry(k) == entry(l))
                return kEntry + "crossing " + std::to_string(entry(k)) + " can only be changed once ";
    for (int k = 0; k < st.WeaveCount; ++k)
        if (entry(k) > st.DesignMaxLabel)
            return kEntry + "crossing " + std::to_string(entry(k)) + " not in the original design ";
    for (int k = 0; k < st.WeaveCount; ++k) {
        if (entry(k) == 0) continue;
        bool present = false;
        for (int p = 0; p < st.CSlen && !present; ++p) present = st.Terms[static_cast<std::size_t>(p)] == entry(k);
        if (!present) return kEntry + "crossing " + std::to_string(entry(k)) + " not in the Sequence ";
    }
    for (int k = 0; k < st.WeaveCount; ++k)
        if (entry(k) == 0) return kEntry + "0 not allowed";
    if (st.WeaveDoneCount + st.WeaveCount > kWeaveSlots)
        return kEntry + "at most " + std::to_string(kWeaveSlots) + " crossings can be changed before the next Check Input";
    return {};
}

}  // namespace

void Button4Click(FigureState& st, WindowModel& win) {
    win.setText(Control::Label8, "");
    const std::string entry = win.text(Control::Edit2);

    if (entry == kTraceOnCode || entry == kTraceOffCode) {
        st.TraceMode = entry == kTraceOnCode ? "yes" : "no";
        win.setText(Control::Edit2, "");
        return;
    }
    if (st.CSlen == 0) {
        ShowMessage(win, kRed, "ENTER SEQUENCE and Check Input first");
        return;
    }
    if (entry.empty()) {
        ShowMessage(win, kRed, "ENTER CROSSINGS for change of weave");
        return;
    }
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] == ' ' || isDigit(entry[i])) continue;
        // Name the whole character, with all the bytes of a UTF-8 sequence.
        std::size_t end = i + 1;
        if (static_cast<unsigned char>(entry[i]) >= 0xC0)
            while (end < entry.size() && (static_cast<unsigned char>(entry[end]) & 0xC0) == 0x80) ++end;
        ShowMessage(win, kRed, "INVALID INPUT:  " + entry.substr(i, end - i) + " not allowed");
        return;
    }
    std::string err = parseEntry(st, entry);
    if (err.empty()) err = checkEntries(st);
    if (!err.empty()) {
        ShowMessage(win, kRed, err);
        return;
    }

    for (int k = 0; k < st.WeaveCount; ++k) {
        const int crossing = st.WeaveEntry[static_cast<std::size_t>(k)];
        st.WeaveDone[static_cast<std::size_t>(st.WeaveDoneCount++)] = crossing;
        st.WeaveText += std::to_string(crossing) + " ";
    }
    win.setText(Control::WeaveMemo, st.WeaveText);
    win.setText(Control::Edit2, "");
    for (int p = 0; p < st.CSlen; ++p) {
        auto& t = st.Terms[static_cast<std::size_t>(p)];
        for (int k = 0; k < st.WeaveCount; ++k) {
            if (std::abs(t) == st.WeaveEntry[static_cast<std::size_t>(k)]) {
                t = -t;
                break;
            }
        }
    }
    win.setText(Control::SeqMemo, SequenceText(st));
}

}  // namespace cw
