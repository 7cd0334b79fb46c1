/*
 * Builds the look-alike sequence from the stored figure: the crossing labels are the absolute
 * values of its first CSlen terms, the entry is parsed into labels that must each be among them,
 * and every term is then written out, as ?n when its crossing is marked. Any refusal returns at
 * once with only `problem` set.
 */
#include "ui/unknown_marks.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/figure_state.h"

namespace cw {

UnknownMarks MarkUnknownCrossings(const FigureState& st, const std::string& entry) {
    UnknownMarks out;
    // Clamped so that a bad CSlen never reads past Terms.
    const int n = std::clamp(st.CSlen, 0, kMaxTerms);
    if (n == 0) {
        out.problem = "No figure stored: press Check Input first.";
        return out;
    }
    std::set<int> labels;
    for (int p = 0; p < n; ++p) labels.insert(std::abs(st.Terms[static_cast<std::size_t>(p)]));

    std::set<int> unknown;
    std::size_t i = 0;
    while (i < entry.size()) {
        if (entry[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < entry.size() && entry[end] >= '0' && entry[end] <= '9') ++end;
        // A number must end at a space or at the end, so "3a" and "-3" are refused.
        if (end == i || (end < entry.size() && entry[end] != ' ')) {
            out.problem = "Type the crossings to mark not known as numbers separated by spaces.";
            return out;
        }
        const std::string digits = entry.substr(i, end - i);
        // More than nine digits could overflow int; -1 is never a label, since labels are absolute
        // values.
        const int label = digits.size() > 9 ? -1 : std::atoi(digits.c_str());
        if (!labels.count(label)) {
            out.problem = "Crossing " + digits + " is not in the stored sequence.";
            return out;
        }
        unknown.insert(label);
        i = end;
    }
    // An entry that is empty or only spaces marks every crossing.
    if (unknown.empty()) unknown = labels;
    if (static_cast<int>(unknown.size()) > kMaxUnknownCrossings) {
        out.problem = "At most " + std::to_string(kMaxUnknownCrossings) + " crossings can be marked not known; " +
                      "the figure has " + std::to_string(unknown.size()) +
                      ": type the ones to mark in the Weave Entry box.";
        return out;
    }
    // Example: terms 1 -2 -1 2 with entry "2" give "1 ?2 -1 ?2 ", with a space after each term.
    for (int p = 0; p < n; ++p) {
        const int t = st.Terms[static_cast<std::size_t>(p)];
        if (unknown.count(std::abs(t)))
            out.sequence += "?" + std::to_string(std::abs(t));
        else
            out.sequence += std::to_string(t);
        out.sequence += ' ';
    }
    return out;
}

}  // namespace cw
