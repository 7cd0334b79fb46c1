#include "core/input_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

using Kind = SequenceProblem::Kind;

SequenceProblem problem(Kind kind, long long label, std::string message) {
    return {kind, label, std::string(kInvalid) + message};
}

// Splits the parsed part into terms, stored in `terms` (count of them in
// `count`; the check stores a 401st before refusing it). Returns the problem
// of the first offending character, if any. The term being read is a minus
// sign and up to three digits.
std::optional<SequenceProblem> tokenise(std::array<int, kTermSlots>& terms, int& count, std::string_view text,
                                        std::size_t end) {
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
        terms[static_cast<std::size_t>(count)] = minus ? -value : value;
        if (++count > kMaxTerms) return Ended::TooMany;
        minus = false;
        digits = 0;
        value = 0;
        return Ended::Ok;
    };
    const auto refusal = [](Ended e) -> std::optional<SequenceProblem> {
        switch (e) {
            case Ended::Ok: break;
            case Ended::LoneMinus: return problem(Kind::LoneMinus, 0, "- must be followed by a numeric");
            case Ended::Zero: return problem(Kind::ZeroLabel, 0, "0 cannot be used as a label");
            case Ended::TooMany: return problem(Kind::TooLong, 0, "number of crossings must not exceed 200");
        }
        return std::nullopt;
    };

    const char* const chars = text.data();
    for (std::size_t i = 0; i < end; ++i) {
        const char c = chars[i];
        if (c == ' ') {
            if (digits == 0 && !minus) continue;
            if (const Ended e = space(); e != Ended::Ok) return refusal(e);
        } else if (c == '-') {
            if (minus || digits > 0) return problem(Kind::MisplacedMinus, 0, pendingText() + "- is not permitted");
            minus = true;
        } else {
            if (digits == 3) return problem(Kind::LongNumber, 0, "keep each value entered under 1000");
            digit[digits++] = c;
            value = value * 10 + (c - '0');
        }
    }
    return refusal(space());
}

// Typed labels have at most three digits.
constexpr int kLabelLimit = 1000;

// Every label twice with opposite signs, in the order of first occurrence;
// a label first met at the last term is left to the count check. On
// success `partner` holds the position of each term's partner.
//
// One count per label replaces a search after each first occurrence: the
// first occurrence of a label is the first term that names it, and all its
// later terms are still unmatched there, so the terms after it that name
// the label are its count less one, the nearest being its second term.
std::optional<SequenceProblem> pairing(std::span<const int> terms, std::array<std::int16_t, kMaxTerms>& partner) {
    const int n = static_cast<int>(terms.size());
    std::array<std::int16_t, kLabelLimit> count{};
    std::array<std::int16_t, kLabelLimit> first{};
    std::array<std::int16_t, kLabelLimit> second{};
    for (int p = 0; p < n; ++p) {
        const auto label = static_cast<std::size_t>(std::abs(terms[static_cast<std::size_t>(p)]));
        const std::int16_t c = count[label]++;
        if (c == 0)
            first[label] = static_cast<std::int16_t>(p);
        else if (c == 1)
            second[label] = static_cast<std::int16_t>(p);
    }
    for (int p = 0; p + 1 < n; ++p) {
        const int t = terms[static_cast<std::size_t>(p)];
        const int label = std::abs(t);
        const auto l = static_cast<std::size_t>(label);
        if (first[l] != p) continue;  // second term of a label already matched
        if (count[l] > 2) return problem(Kind::MoreThanTwice, label, "too many " + std::to_string(label) + "s");
        if (count[l] == 1)
            return problem(Kind::PassedOnce, label,
                           "check for +/- " + std::to_string(label) +
                               ";  check that Enter, alphabetic, etc not present in sequence");
        const int where = second[l];
        if (terms[static_cast<std::size_t>(where)] == t)
            return problem(Kind::SameSide, label, "check for +/- " + std::to_string(label));
        partner[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(where);
        partner[static_cast<std::size_t>(where)] = static_cast<std::int16_t>(p);
    }
    return std::nullopt;
}

// An even number of terms between the two occurrences of every label, the
// labels taken in the order of their first occurrence. Requires a
// successful pairing.
std::optional<SequenceProblem> gaps(std::span<const int> terms, const std::array<std::int16_t, kMaxTerms>& partner) {
    const int n = static_cast<int>(terms.size());
    for (int p = 0; p < n; ++p) {
        const int q = partner[static_cast<std::size_t>(p)];
        if (q > p && (q - p - 1) % 2 != 0) {
            const int t = terms[static_cast<std::size_t>(p)];
            return problem(Kind::OddGap, std::abs(t),
                           "odd number of terms between " + std::to_string(t) + " and " + std::to_string(-t));
        }
    }
    return std::nullopt;
}

// Whether a refusal of this kind came after every term was read.
bool readWhole(Kind kind) {
    return kind == Kind::MoreThanTwice || kind == Kind::PassedOnce || kind == Kind::SameSide ||
           kind == Kind::OddTermCount || kind == Kind::OddGap;
}

// Check Input on `text`, the terms read into `read` (as many as `count`
// says, also when refused): the problem, or none with `maxLabel` set.
std::optional<SequenceProblem> checkInto(std::string_view text, std::array<int, kTermSlots>& read, int& count,
                                         int& maxLabel) {
    count = 0;
    if (text.empty()) return SequenceProblem{Kind::Empty, 0, kEnterSequence};

    std::size_t end = 0;
    while (end < text.size() && kReadable[static_cast<unsigned char>(text[end])]) ++end;

    if (auto refused = tokenise(read, count, text, end)) return refused;

    const std::span<const int> terms(read.data(), static_cast<std::size_t>(count));
    // Left unset: when gaps reads it, pairing has set every position (a
    // position left unpaired makes the count odd, refused before gaps).
    std::array<std::int16_t, kMaxTerms> partner;
    std::optional<SequenceProblem> refused = pairing(terms, partner);
    if (!refused && (count % 2 != 0 || count == 0))
        refused = problem(Kind::OddTermCount, 0, "number of terms should be even; no alphabetic or Enter should be present");
    if (!refused) refused = gaps(terms, partner);
    if (refused) return refused;

    maxLabel = 0;
    for (const int t : terms) maxLabel = std::max(maxLabel, std::abs(t));
    return std::nullopt;
}

}  // namespace

CheckResult checkInput(std::string_view text) {
    CheckResult r;
    std::array<int, kTermSlots> read;
    int count = 0;
    r.problem = checkInto(text, read, count, r.maxLabel);
    r.terms.assign(read.begin(), read.begin() + count);
    if (r.problem) r.maxLabel = 0;
    return r;
}

void storeChecked(FigureState& st, const CheckResult& check) {
    std::copy(check.terms.begin(), check.terms.end(), st.Terms.begin());
    st.CSlen = static_cast<int>(check.terms.size());
    st.LastIdx = st.CSlen - 1;
    st.MaxLabel = check.maxLabel;
    st.DesignMaxLabel = check.maxLabel;
}

void Button1Click(FigureState& st, WindowModel& win) {
    ResetState(st, win);

    const std::string input = win.text(Control::Inputpanel);
    if (input != st.LastInput) {
        win.setText(Control::Samples, win.samplesItemValue(4));
        st.LastInput = input;
    }

    // The terms go straight into the state; a refused text leaves those read
    // there, as far as the check got.
    int count = 0;
    int maxLabel = 0;
    if (const auto refused = checkInto(input, st.Terms, count, maxLabel)) {
        if (readWhole(refused->kind)) st.LastIdx = count - 1;
        ShowMessage(win, kRed, refused->message);
        win.setText(Control::SeqMemo, "");
        st.CSlen = 0;
        return;
    }
    st.CSlen = count;
    st.LastIdx = count - 1;
    st.MaxLabel = maxLabel;
    st.DesignMaxLabel = maxLabel;
    win.setText(Control::SeqMemo, SequenceText(st));
}

}  // namespace cw
