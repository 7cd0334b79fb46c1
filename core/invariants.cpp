/*
 * Checks that a FigureState and the window text it drives agree, and returns the text of the first
 * broken rule, or the empty string when all of them hold. CheckInvariants calls the helpers in a
 * fixed order, and each one runs only while no error has been found. The length check comes first,
 * so the sequence check reads Terms only when CSlen is known to lie in range. The SeqMemo
 * comparison runs only once the stored sequence itself has passed. After that come the weave lists
 * and memo, then RepeatSeen, HistPos and TraceMode.
 */
#include "core/invariants.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/figure_state.h"
#include "core/window_model.h"

namespace cw {
namespace {

std::string num(std::int64_t v) { return std::to_string(v); }

std::string checkLength(const FigureState& st) {
    // This bound is checked before anything else, because every later check indexes Terms by
    // CSlen.
    if (st.CSlen < 0 || st.CSlen > kMaxTerms) return "CSlen " + num(st.CSlen) + " outside 0..400";
    // An empty sequence places no rule on LastIdx.
    if (st.CSlen > 0 && st.LastIdx != st.CSlen - 1)
        return "LastIdx " + num(st.LastIdx) + " is not CSlen - 1 (CSlen " + num(st.CSlen) + ")";
    return {};
}

// Needs CSlen in 1..400.
std::string checkSequence(const FigureState& st) {
    // (label, position) of every term, sorted so that the two occurrences of
    // a label stand next to each other.
    std::vector<std::pair<std::int64_t, std::int32_t>> occ;
    occ.reserve(static_cast<std::size_t>(st.CSlen));
    for (std::int32_t p = 0; p < st.CSlen; ++p) {
        const std::int64_t t = st.Terms[static_cast<std::size_t>(p)];
        if (t == 0) return "term 0 at position " + num(p);
        occ.emplace_back(t < 0 ? -t : t, p);
    }
    // Pairs sort by label and then by position, so the first entry of a group holds the earlier
    // position p < q. For example, the terms 1 -2 -1 2 give (1,0),(1,2),(2,1),(2,3).
    std::sort(occ.begin(), occ.end());
    std::size_t k = 0;
    while (k < occ.size()) {
        const std::int64_t label = occ[k].first;
        std::size_t end = k;
        while (end < occ.size() && occ[end].first == label) ++end;
        const std::size_t count = end - k;
        // A label seen once, or three or more times, fails here, before its signs are read.
        if (count != 2) return "label " + num(label) + " occurs " + num(static_cast<std::int64_t>(count)) + " times";
        const std::int32_t p = occ[k].second;
        const std::int32_t q = occ[k + 1].second;
        const std::int64_t a = st.Terms[static_cast<std::size_t>(p)];
        const std::int64_t b = st.Terms[static_cast<std::size_t>(q)];
        // Both terms have absolute value `label`, so a == -b means exactly that their signs are
        // opposite.
        if (a != -b) return "label " + num(label) + " has the same sign at positions " + num(p) + " and " + num(q);
        // Since q > p, the value q - p - 1 counts the terms between the two occurrences. For 1 -2
        // -1 2, label 1 stands at 0 and 2 with one term between them, so the text is refused here.
        if ((q - p - 1) % 2 != 0)
            return "odd number of terms between " + num(a) + " (position " + num(p) + ") and " + num(b) +
                   " (position " + num(q) + ")";
        // Labels only need to stay at or below MaxLabel; gaps in the numbering are allowed.
        if (label > st.MaxLabel) return "label " + num(label) + " exceeds MaxLabel " + num(st.MaxLabel);
        k = end;
    }
    return {};
}

std::string checkWeave(const FigureState& st, const WindowModel& win) {
    if (st.WeaveCount < 0 || st.WeaveCount > kWeaveSlots) return "WeaveCount " + num(st.WeaveCount) + " outside 0..81";
    if (st.WeaveDoneCount < 0 || st.WeaveDoneCount > kWeaveSlots)
        return "WeaveDoneCount " + num(st.WeaveDoneCount) + " outside 0..81";
    std::string list;
    // Each number is followed by one space, so WeaveDone {3, 7} gives "3 7 ", and a count of 0
    // gives the empty text.
    for (std::int32_t d = 0; d < st.WeaveDoneCount; ++d) list += num(st.WeaveDone[static_cast<std::size_t>(d)]) + " ";
    if (st.WeaveText != list) return "WeaveText \"" + st.WeaveText + "\" is not the list of WeaveDone \"" + list + "\"";
    // WeaveText has already matched the list, so this ties the memo to WeaveDone as well.
    const std::string memo = win.text(Control::WeaveMemo);
    if (memo != st.WeaveText) return "WeaveMemo \"" + memo + "\" differs from WeaveText \"" + st.WeaveText + "\"";
    return {};
}

}  // namespace

std::string CheckInvariants(const FigureState& st, const WindowModel& win) {
    std::string err = checkLength(st);
    // The CSlen > 0 test, together with the passed length check, gives checkSequence the 1..400
    // range it needs.
    if (err.empty() && st.CSlen > 0) err = checkSequence(st);
    if (err.empty()) {
        // CSlen is known to be in range here, so SequenceText reads only the
        // stored terms.
        const std::string memo = win.text(Control::SeqMemo);
        const std::string seq = SequenceText(st);
        if (memo != seq) err = "SeqMemo \"" + memo + "\" does not show the stored sequence \"" + seq + "\"";
    }
    if (err.empty()) err = checkWeave(st, win);
    // Each of the remaining checks runs only while err is still empty, so the first broken rule is
    // the one reported.
    if (err.empty() && st.RepeatSeen != 0 && st.RepeatSeen != 1) err = "RepeatSeen " + num(st.RepeatSeen) + " is not 0 or 1";
    if (err.empty() && (st.HistPos < 0 || st.HistPos >= kHistRows)) err = "HistPos " + num(st.HistPos) + " outside 0..7";
    if (err.empty() && st.TraceMode != "yes" && st.TraceMode != "no")
        err = "TraceMode \"" + st.TraceMode + "\" is not \"yes\" or \"no\"";
    return err;
}

}  // namespace cw
