#include "core/input_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/figure_state.h"
#include "core/window_model.h"

namespace cw {
namespace {

const char* const kEnterSequence =
    "ENTER SEQUENCE:  text will wrap automatically; don't press 'Enter' at the end of a line";
const char* const kInvalid = "SEQUENCE INVALID:  ";

// The characters Check Input reads: digits, spaces and minus signs.
constexpr std::array<bool, 256> kReadable = [] {
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
    table[' '] = table['-'] = true;
    return table;
}();

// Splits the parsed part into terms, stored in Terms. Returns the empty
// string on success, otherwise the message of the first offending character.
// The term being read is a minus sign and up to three digits.
std::string tokenise(FigureState& st, const std::string& text, std::size_t end, int& count) {
    bool minus = false;
    char digit[3] = {};
    int digits = 0;
    int value = 0;
    count = 0;
    const auto pendingText = [&] { return (minus ? std::string("-") : std::string()) + std::string(digit, digits); };

    // Ends the term being read, if any, at a space or the end. The message
    // is made only when there is one.
    enum class Ended { Ok, LoneMinus, Zero, TooMany };
    auto space = [&]() -> Ended {
        if (digits == 0) return minus ? Ended::LoneMinus : Ended::Ok;
        if (value == 0) return Ended::Zero;
        st.Terms[static_cast<std::size_t>(count)] = minus ? -value : value;
        ++count;
        if (count > kMaxTerms) return Ended::TooMany;
        minus = false;
        digits = 0;
        value = 0;
        return Ended::Ok;
    };
    const auto message = [](Ended e) -> std::string {
        switch (e) {
            case Ended::Ok: break;
            case Ended::LoneMinus: return std::string(kInvalid) + "- must be followed by a numeric";
            case Ended::Zero: return std::string(kInvalid) + "0 cannot be used as a label";
            case Ended::TooMany: return std::string(kInvalid) + "number of crossings must not exceed 200";
        }
        return {};
    };

    const char* const chars = text.data();
    for (std::size_t i = 0; i < end; ++i) {
        const char c = chars[i];
        if (c == ' ') {
            if (digits == 0 && !minus) continue;
            if (const Ended e = space(); e != Ended::Ok) return message(e);
        } else if (c == '-') {
            if (minus || digits > 0) return std::string(kInvalid) + pendingText() + "- is not permitted";
            minus = true;
        } else {
            if (digits == 3) return std::string(kInvalid) + "keep each value entered under 1000";
            digit[digits++] = c;
            value = value * 10 + (c - '0');
        }
    }
    return message(space());
}

// Typed labels have at most three digits.
constexpr int kLabelLimit = 1000;

// Every label twice with opposite signs, in the order of first occurrence;
// a label first met at the last term is left to the count check. On
// success PairCheck holds the position of each term's partner.
//
// One count per label replaces a search after each first occurrence: the
// first occurrence of a label is the first term that names it, and all its
// later terms are still unmatched there, so the terms after it that name
// the label are its count less one, the nearest being its second term.
std::string pairing(FigureState& st, int n) {
    std::array<std::int16_t, kLabelLimit> count{};
    std::array<std::int16_t, kLabelLimit> first{};
    std::array<std::int16_t, kLabelLimit> second{};
    for (int p = 0; p < n; ++p) {
        const auto label = static_cast<std::size_t>(std::abs(st.Terms[static_cast<std::size_t>(p)]));
        const std::int16_t c = count[label]++;
        if (c == 0)
            first[label] = static_cast<std::int16_t>(p);
        else if (c == 1)
            second[label] = static_cast<std::int16_t>(p);
    }
    for (int p = 0; p + 1 < n; ++p) {
        const int t = st.Terms[static_cast<std::size_t>(p)];
        const int label = std::abs(t);
        const auto l = static_cast<std::size_t>(label);
        if (first[l] != p) continue;  // second term of a label already matched
        if (count[l] > 2) return std::string(kInvalid) + "too many " + std::to_string(label) + "s";
        if (count[l] == 1)
            return std::string(kInvalid) + "check for +/- " + std::to_string(label) +
                   ";  check that Enter, alphabetic, etc not present in sequence";
        const int where = second[l];
        if (st.Terms[static_cast<std::size_t>(where)] == t)
            return std::string(kInvalid) + "check for +/- " + std::to_string(label);
        st.PairCheck[static_cast<std::size_t>(p)] = where;
        st.PairCheck[static_cast<std::size_t>(where)] = p;
    }
    return {};
}

// An even number of terms between the two occurrences of every label, the
// labels taken in the order of their first occurrence. Requires a
// successful pairing.
std::string gaps(const FigureState& st, int n) {
    for (int p = 0; p < n; ++p) {
        const int q = st.PairCheck[static_cast<std::size_t>(p)];
        if (q > p && (q - p - 1) % 2 != 0) {
            const int t = st.Terms[static_cast<std::size_t>(p)];
            return std::string(kInvalid) + "odd number of terms between " + std::to_string(t) + " and " +
                   std::to_string(-t);
        }
    }
    return {};
}

}  // namespace

void Button1Click(FigureState& st, WindowModel& win) {
    ResetState(st, win);

    const std::string input = win.text(Control::Inputpanel);
    if (input != st.LastInput) {
        win.setText(Control::Samples, win.samplesItemValue(4));
        st.LastInput = input;
    }

    auto fail = [&](const std::string& message) {
        ShowMessage(win, kRed, message);
        win.setText(Control::SeqMemo, "");
        st.CSlen = 0;
    };

    if (input.empty()) {
        fail(kEnterSequence);
        return;
    }

    std::size_t end = 0;
    while (end < input.size() && kReadable[static_cast<unsigned char>(input[end])]) ++end;

    int n = 0;
    std::string err = tokenise(st, input, end, n);
    if (!err.empty()) {
        fail(err);
        return;
    }

    st.CSlen = n;
    st.LastIdx = n - 1;

    err = pairing(st, n);
    if (err.empty() && (n % 2 != 0 || n == 0))
        err = std::string(kInvalid) + "number of terms should be even; no alphabetic or Enter should be present";
    if (err.empty()) err = gaps(st, n);
    if (!err.empty()) {
        fail(err);
        return;
    }

    win.setText(Control::SeqMemo, SequenceText(st));
    int maxLabel = 0;
    for (int p = 0; p < n; ++p) maxLabel = std::max(maxLabel, std::abs(st.Terms[static_cast<std::size_t>(p)]));
    st.MaxLabel = maxLabel;
    st.DesignMaxLabel = maxLabel;
}

}  // namespace cw
