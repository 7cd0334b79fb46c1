/*
 * Handles the Change weave entry. changeWeave first recognises the two trace codes. Otherwise it
 * refuses the entry unless a sequence is stored, the text holds only spaces and digits, and both
 * parseEntry and checkEntries accept it. Only then does it record the crossings in WeaveDone and
 * WeaveText and negate every stored term whose absolute value is one of them. Button4Click runs it
 * on Edit2 and updates the window by outcome. WeaveDone grows across calls and nothing here clears
 * it, while WeaveEntry is overwritten on every parse.
 */
#include "core/weave_change.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/figure_state.h"
#include "core/utf8.h"
#include "core/window_model.h"

namespace cw {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const std::string kEntry = "INVALID ENTRY: ";

// Reads the crossings into WeaveEntry. Returns an error message, or the
// empty string when the entry was read whole.
std::string parseEntry(FigureState& st, std::string_view text) {
    // WeaveCount is reset so that an earlier entry's crossings never mix with this one; any
    // non-digit ends a number.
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
            // A fourth digit is refused, so each value is 0..999; leading zeros count, so "0042"
            // is refused too.
            if (++digits > 3) return "Keep each value entered under 1000";
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        // The limit is tested after a number is read, so the number one past kWeaveSlots is the
        // one refused.
        if (st.WeaveCount >= kWeaveSlots)
            return kEntry + "at most " + std::to_string(kWeaveSlots) + " crossings can be changed at once";
        st.WeaveEntry[static_cast<std::size_t>(st.WeaveCount++)] = value;
    }
    return {};
}

// Returns the first rule broken, in a fixed order: already changed, repeated in the entry, above
// DesignMaxLabel, absent from the terms, zero. "0 0" is therefore reported as repeated rather than
// as 0.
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
        // Zero is skipped here so that it gets the "0 not allowed" message rather than "not in the
        // Sequence".
        if (entry(k) == 0) continue;
        bool present = false;
        // Only a positive (over) term matches, and a checked sequence holds one for each label.
        for (int p = 0; p < st.CSlen && !present; ++p) present = st.Terms[static_cast<std::size_t>(p)] == entry(k);
        if (!present) return kEntry + "crossing " + std::to_string(entry(k)) + " not in the Sequence ";
    }
    for (int k = 0; k < st.WeaveCount; ++k)
        if (entry(k) == 0) return kEntry + "0 not allowed";
    // This bounds the total, so WeaveDone, indexed by WeaveDoneCount in changeWeave, stays within
    // kWeaveSlots entries.
    if (st.WeaveDoneCount + st.WeaveCount > kWeaveSlots)
        return kEntry + "at most " + std::to_string(kWeaveSlots) + " crossings can be changed before the next Check Input";
    return {};
}

}  // namespace

WeaveChangeResult changeWeave(FigureState& st, std::string_view entry) {
    using Outcome = WeaveChangeResult::Outcome;
    WeaveChangeResult r;
    // Trace codes are matched before the stored-sequence test, so trace mode can be switched with
    // no sequence.
    if (entry == kTraceOnCode || entry == kTraceOffCode) {
        const bool on = entry == kTraceOnCode;
        st.TraceMode = on ? "yes" : "no";
        r.outcome = on ? Outcome::TraceOn : Outcome::TraceOff;
        return r;
    }
    const auto refuse = [&](std::string message) {
        r.message = std::move(message);
        return r;
    };
    if (st.CSlen == 0) return refuse("ENTER SEQUENCE and Check Input first");
    if (entry.empty()) return refuse("ENTER CROSSINGS for change of weave");
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] == ' ' || isDigit(entry[i])) continue;
        // Name the whole character, with all the bytes of a UTF-8 sequence.
        std::size_t end = i + 1;
        // For a lead byte, the following continuation bytes are taken as well, so "é" (C3 A9) is
        // shown whole.
        if (static_cast<unsigned char>(entry[i]) >= 0xC0)
            while (end < entry.size() && isUtf8Continuation(static_cast<unsigned char>(entry[end]))) ++end;
        return refuse("INVALID INPUT:  " + std::string(entry.substr(i, end - i)) + " not allowed");
    }
    std::string err = parseEntry(st, entry);
    // A parse error stops the check, so only the first message is shown.
    if (err.empty()) err = checkEntries(st);
    if (!err.empty()) return refuse(std::move(err));

    // The crossings are recorded before the terms change, in the order entered.
    for (int k = 0; k < st.WeaveCount; ++k) {
        const int crossing = st.WeaveEntry[static_cast<std::size_t>(k)];
        st.WeaveDone[static_cast<std::size_t>(st.WeaveDoneCount++)] = crossing;
        st.WeaveText += std::to_string(crossing) + " ";
        r.reversed.push_back(crossing);
    }
    for (int p = 0; p < st.CSlen; ++p) {
        auto& t = st.Terms[static_cast<std::size_t>(p)];
        for (int k = 0; k < st.WeaveCount; ++k) {
            // Negating both terms of a crossing swaps its over and under passes. Entry 1 turns {1,
            // -2, -1, 2} into {-1, -2, 1, 2}.
            if (std::abs(t) == st.WeaveEntry[static_cast<std::size_t>(k)]) {
                t = -t;
                break;
            }
        }
    }
    r.outcome = Outcome::Changed;
    return r;
}

void Button4Click(FigureState& st, WindowModel& win) {
    using Outcome = WeaveChangeResult::Outcome;
    // The old message is cleared first. Edit2 is cleared on a trace code or a change but kept on
    // refusal, so the user can correct it.
    win.setText(Control::Label8, "");
    const WeaveChangeResult r = changeWeave(st, win.text(Control::Edit2));
    switch (r.outcome) {
        case Outcome::TraceOn:
        case Outcome::TraceOff: win.setText(Control::Edit2, ""); break;
        case Outcome::Refused: ShowMessage(win, kRed, r.message); break;
        case Outcome::Changed:
            win.setText(Control::WeaveMemo, st.WeaveText);
            win.setText(Control::Edit2, "");
            win.setText(Control::SeqMemo, SequenceText(st));
            break;
    }
}

}  // namespace cw
