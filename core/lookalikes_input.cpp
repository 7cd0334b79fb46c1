// Look-alikes: the reading of the marked input into the problem to solve
// (see lookalikes.h): the marks, Check Input on the figure, the kinks and the
// core weaves.
#include "core/lookalikes.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <unordered_map>

#include "core/analysis/analysis.h"
#include "core/design_code.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/knot_determinant.h"

namespace cw {

namespace {

// One whitespace-separated word of the input as read by prepareLookalikes: its label without sign,
// and whether it began with '?' (unknown) or '-' (under). A word carries at most one of the two
// marks.
struct Token {
    int label = 0;
    bool unknown = false;
    bool under = false;
};

// Checks `terms` as Check Input does; the stored state, or the message.
std::variant<FigureState, std::string> checked(const std::vector<int>& terms) {
    // Check Input itself judges the text form, so its rules decide. A refusal with an empty
    // message gets a general one instead.
    const CheckResult check = checkInput(lookalikeText(terms));
    if (!check.ok()) {
        std::string message = check.problem->message;
        if (message.empty()) message = "Check Input refuses this sequence";
        return message;
    }
    // A sequence that Check Input takes only in part would leave some terms unchecked, so a
    // shorter reading counts as a refusal.
    if (check.terms.size() != terms.size())
        return std::string("Check Input reads only the first ") + std::to_string(check.terms.size()) + " of the " +
               std::to_string(terms.size()) + " terms";
    FigureState st;
    st.TraceMode = "no";
    storeChecked(st, check);
    return st;
}

// Check Input's message on `text` (empty when it takes it).
std::string checkInputRefusal(const std::string& text) {
    // An empty result means the text was taken, so callers test it with empty(). A refusal without
    // its own message quotes the text.
    const CheckResult check = checkInput(text);
    if (check.ok()) return {};
    const std::string& message = check.problem->message;
    return message.empty() ? std::string("Check Input refuses \"") + text + "\"" : message;
}

// Check Input reads a term as a minus sign and at most three digits.
constexpr std::size_t kLabelDigits = 3;

// Drops crossings whose two places are side by side, again and again.
// Returns the labels dropped.
std::vector<int> dropKinks(std::vector<int>& terms) {
    // Pairs are scanned cyclically, last term with first included. The first pair whose labels
    // match, whatever the sign, is removed and the scan starts over, since a removal can bring
    // another label's two places side by side. Example: 1 2 -2 -1 drops 2, leaving 1 -1, then
    // drops 1, which returns {2, 1} and leaves the terms empty.
    std::vector<int> dropped;
    bool again = true;
    while (again && !terms.empty()) {
        again = false;
        const std::size_t n = terms.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            if (std::abs(terms[i]) != std::abs(terms[j])) continue;
            dropped.push_back(std::abs(terms[i]));
            // When the pair wraps round (i is the last index), the last term is erased first, so
            // that erasing the front does not shift i.
            if (j == 0) {
                terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i));
                terms.erase(terms.begin());
            } else {
                terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i),
                            terms.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            }
            again = true;
            break;
        }
    }
    return dropped;
}

}  // namespace

// Example: {1, -2, 3} gives "1 -2 3"; no terms give an empty string.
std::string lookalikeText(const std::vector<int>& terms) {
    std::string out;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i) out += ' ';
        out += std::to_string(terms[i]);
    }
    return out;
}

// Names are ordered by the number before the first '_' (read with atoi), then by the rest, shorter
// first, then byte-wise. A name without '_', or one starting with it, gets key 1<<30 and its whole
// text. Example: "3_9" comes before "3_10" (shorter rest), and "9_1" before "10_1".
bool knotNameLess(const std::string& a, const std::string& b) {
    auto key = [](const std::string& s) {
        const auto u = s.find('_');
        if (u == std::string::npos || u == 0) return std::pair{1 << 30, s};
        return std::pair{std::atoi(s.substr(0, u).c_str()), s.substr(u + 1)};
    };
    const auto ka = key(a), kb = key(b);
    if (ka.first != kb.first) return ka.first < kb.first;
    if (ka.second.size() != kb.second.size()) return ka.second.size() < kb.second.size();
    return ka.second < kb.second;
}

// Counts the core weaves to try: 2^k for the k unknown crossings left in the core, halved when
// mirror_ is set, because forEachFullWeave hands on each weave together with its complement.
// Example: k = 3 with mirror_ gives 4.
std::uint64_t LookalikeProblem::coreWeaves() const {
    if (!core_) return 1;
    const auto k = coreUnknown_.size();
    if (k == 0) return 1;
    return std::uint64_t{1} << (mirror_ ? k - 1 : k);
}

std::vector<int> LookalikeProblem::weaveTerms(std::uint64_t bits) const {
    // Bit i stands for unknown_[i]. Set, it negates both places, so the crossing is under first;
    // clear, the stored over-first order stays. Bits past unknown_.size() are ignored.
    std::vector<int> t = terms_;
    for (std::size_t i = 0; i < unknown_.size(); ++i) {
        if (!((bits >> i) & 1)) continue;
        t[static_cast<std::size_t>(firstPos_[i])] = -t[static_cast<std::size_t>(firstPos_[i])];
        t[static_cast<std::size_t>(secondPos_[i])] = -t[static_cast<std::size_t>(secondPos_[i])];
    }
    return t;
}

void LookalikeProblem::appendWeaveText(std::uint64_t bits, std::string& out) const {
    // Gives the text lookalikeText(weaveTerms(bits)) would, from pieces built once. A slot gets
    // '-' when its stored sign and its unknown's bit differ, so a set bit flips it as weaveTerms
    // does. It appends to out and does not clear it.
    out += textPieces_[0];
    for (std::size_t i = 0; i < textSlots_.size(); ++i) {
        const TextSlot& slot = textSlots_[i];
        if (slot.under != static_cast<bool>((bits >> slot.unknown) & 1)) out += '-';
        out += slot.label;
        out += textPieces_[i + 1];
    }
}

std::uint64_t LookalikeProblem::weaveAtTextRank(std::uint64_t rank) const {
    // The first place in sequence order is the most significant; a 0 there
    // is the smaller text, "-n": the crossing reversed from over as written.
    const std::size_t k = textOrder_.size();
    // Example: k = 2 with textOrder_ {1, 0}. Rank 0 gives bits 3, rank 2 (binary 10) gives bits 1,
    // and rank 3 gives 0.
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < k; ++j)
        if (!((rank >> (k - 1 - j)) & 1)) bits |= std::uint64_t{1} << textOrder_[j];
    return bits;
}

void LookalikeProblem::forEachFullWeave(std::uint64_t w, const std::function<void(std::uint64_t)>& fn) const {
    // Spreads core bit j to the bit of unknown coreUnknown_[j]. It then calls fn once for each of
    // the 2^f settings of the f free unknowns, which are not in the core.
    auto expand = [&](std::uint64_t coreBits) {
        std::uint64_t base = 0;
        for (std::size_t j = 0; j < coreUnknown_.size(); ++j)
            if ((coreBits >> j) & 1) base |= std::uint64_t{1} << coreUnknown_[j];
        const std::uint64_t combos = std::uint64_t{1} << freeUnknown_.size();
        for (std::uint64_t f = 0; f < combos; ++f) {
            std::uint64_t bits = base;
            for (std::size_t j = 0; j < freeUnknown_.size(); ++j)
                if ((f >> j) & 1) bits |= std::uint64_t{1} << freeUnknown_[j];
            fn(bits);
        }
    };
    // With mirror_, the complement of w over the core bits is expanded too. Example: coreUnknown_
    // {0, 2}, freeUnknown_ {1}, w = 1: fn gets 1 and 3, then, for the complement 2, it gets 4 and
    // 6.
    expand(w);
    if (mirror_) expand(w ^ ((std::uint64_t{1} << coreUnknown_.size()) - 1));
}

std::variant<LookalikeProblem, std::string> prepareLookalikes(std::string_view text) {
    // Uses the default limit and adds nothing after the limit message.
    return prepareLookalikes(text, kMaxUnknownCrossings, {});
}

std::variant<LookalikeProblem, std::string> prepareLookalikes(std::string_view text, int maxUnknown,
                                                              std::string_view beyondLimit) {
    maxUnknown = std::clamp(maxUnknown, 1, kMaxShardedUnknownCrossings);
    std::vector<Token> tokens;
    std::size_t i = 0;
    // Splits on spaces, tabs, CR and LF. Each word becomes a Token or ends the call with a
    // message.
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' && text[j] != '\n') ++j;
        const std::string_view word = text.substr(i, j - i);
        Token tok;
        std::string_view digits = word;
        // Only one leading mark is taken, so "?-3" or "-?3" fails the digit test below.
        if (!digits.empty() && digits[0] == '?') {
            tok.unknown = true;
            digits.remove_prefix(1);
        } else if (!digits.empty() && digits[0] == '-') {
            tok.under = true;
            digits.remove_prefix(1);
        }
        const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                              [](char d) { return d >= '0' && d <= '9'; });
        if (!allDigits) return "Not a term: \"" + std::string(word) + "\"";
        // As Check Input reads it: at most three digits, leading zeros
        // counted; its own message for more.
        if (digits.size() > kLabelDigits) return checkInputRefusal((tok.under ? "-" : "") + std::string(digits));
        // Three digits always fit an int. "0" or "-000" give 0 and are refused next.
        std::from_chars(digits.data(), digits.data() + digits.size(), tok.label);
        if (tok.label <= 0) return "Not a term: \"" + std::string(word) + "\"";
        tokens.push_back(tok);
        i = j;
    }
    if (tokens.empty()) return std::string("No sequence: type the terms, with ?n at both places of an unknown crossing");

    // Each label's places and how many of them are marked unknown.
    std::map<int, std::vector<std::size_t>> places;
    // std::map keeps labels ascending, so unknown_ lists unknown crossings by label, and each
    // places list is in sequence order.
    for (std::size_t p = 0; p < tokens.size(); ++p) places[tokens[p].label].push_back(p);
    LookalikeProblem pr;
    pr.terms_.reserve(tokens.size());
    for (const auto& [label, at] : places) {
        int marked = 0;
        for (std::size_t p : at) marked += tokens[p].unknown;
        // A label marked unknown must be marked at exactly two places and have no other place.
        // Example: "?2 3 2 -3" is refused.
        if (marked != 0 && (marked != 2 || at.size() != 2))
            return "Crossing " + std::to_string(label) + " is marked ? at one place only: write ?" +
                   std::to_string(label) + " at both of its places";
        if (marked == 2) pr.unknown_.push_back(label);
    }
    // The limit counts distinct unknown crossings, not '?' words. beyondLimit is appended as
    // given.
    if (pr.unknown_.size() > static_cast<std::size_t>(maxUnknown))
        return std::to_string(pr.unknown_.size()) + " crossings are marked unknown; at most " +
               std::to_string(maxUnknown) + " can be" + std::string(beyondLimit);

    for (std::size_t p = 0; p < tokens.size(); ++p) {
        const Token& t = tokens[p];
        bool under = t.under;
        // An unknown is stored over at its first place and under at its second. Example: "1 ?2 -1
        // ?2" gives 1 2 -1 -2, which is weave 0.
        if (t.unknown) under = places[t.label].front() != p;  // over first, then under
        pr.terms_.push_back(under ? -t.label : t.label);
    }
    // Only the verdict is used here; the relabelled core is checked again below.
    auto check = checked(pr.terms_);
    if (auto* message = std::get_if<std::string>(&check)) return *message;

    for (int label : pr.unknown_) {
        const auto& at = places[label];
        pr.firstPos_.push_back(static_cast<int>(at[0]));
        pr.secondPos_.push_back(static_cast<int>(at[1]));
    }

    // The text: fixed pieces between the unknown crossings' places.
    pr.textOrder_.resize(pr.unknown_.size());
    std::iota(pr.textOrder_.begin(), pr.textOrder_.end(), 0);
    // textOrder_ holds the unknown indices by their first place, the order that weaveAtTextRank
    // reads ranks in.
    std::sort(pr.textOrder_.begin(), pr.textOrder_.end(),
              [&pr](int x, int y) { return pr.firstPos_[static_cast<std::size_t>(x)] < pr.firstPos_[static_cast<std::size_t>(y)]; });
    {
        std::vector<int> unknownAt(pr.terms_.size(), -1);
        for (std::size_t u = 0; u < pr.unknown_.size(); ++u) {
            unknownAt[static_cast<std::size_t>(pr.firstPos_[u])] = static_cast<int>(u);
            unknownAt[static_cast<std::size_t>(pr.secondPos_[u])] = static_cast<int>(u);
        }
        std::string piece;
        // Spaces go into the pieces, so a slot holds only the label. Example: 1 2 -1 -2 with
        // unknown 2 gives the pieces "1 ", " -1 ", "" and two slots for unknown 0. textPieces_
        // ends one longer than textSlots_.
        for (std::size_t p = 0; p < pr.terms_.size(); ++p) {
            if (p) piece += ' ';
            const int t = pr.terms_[p];
            if (unknownAt[p] < 0) {
                piece += std::to_string(t);
                continue;
            }
            pr.textPieces_.push_back(std::move(piece));
            piece.clear();
            pr.textSlots_.push_back({unknownAt[p], t < 0, std::to_string(std::abs(t))});
        }
        pr.textPieces_.push_back(std::move(piece));
    }

    // The core: the sequence without its kinks, relabelled 1, 2, ...
    std::vector<int> core = pr.terms_;
    const std::vector<int> dropped = dropKinks(core);
    // An unknown removed as a kink is free: forEachFullWeave runs through all its settings for
    // each core weave. Both lists hold indices into unknown_, not labels.
    for (std::size_t u = 0; u < pr.unknown_.size(); ++u) {
        const bool gone = std::find(dropped.begin(), dropped.end(), pr.unknown_[u]) != dropped.end();
        (gone ? pr.freeUnknown_ : pr.coreUnknown_).push_back(static_cast<int>(u));
    }
    // An empty core leaves core_ unset, so coreWeaves gives 1.
    if (!core.empty()) {
        std::map<int, int> number;
        std::map<int, std::vector<int>> at;
        for (std::size_t p = 0; p < core.size(); ++p) {
            const int a = std::abs(core[p]);
            // The argument is computed before insertion, so labels are numbered 1, 2, ... by first
            // appearance, and a label met again keeps its number. Example: 3 -5 -3 5 becomes 1 -2
            // -1 2.
            const auto [it, fresh] = number.try_emplace(a, static_cast<int>(number.size()) + 1);
            (void)fresh;
            // at is keyed by the old label, because unknown_ holds old labels.
            at[a].push_back(static_cast<int>(p));
            core[p] = core[p] < 0 ? -it->second : it->second;
        }
        auto coreCheck = checked(core);
        if (auto* message = std::get_if<std::string>(&coreCheck)) return *message;  // not expected
        pr.core_ = std::make_shared<const FigureState>(std::move(std::get<FigureState>(coreCheck)));
        for (int u : pr.coreUnknown_) {
            const auto& p = at[pr.unknown_[static_cast<std::size_t>(u)]];
            pr.corePos1_.push_back(p[0]);
            pr.corePos2_.push_back(p[1]);
        }
        // core.size() counts two places per crossing, so mirror_ is set only when every core
        // crossing is unknown.
        pr.mirror_ = !pr.coreUnknown_.empty() && pr.coreUnknown_.size() * 2 == core.size();
    }
    return pr;
}

}  // namespace cw
