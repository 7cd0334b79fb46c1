// The verdict's wire tokens, the helper's line format and the verdict
// line's text; see verdict.h.
#include "topology/verdict.h"

#include <charconv>
#include <utility>

namespace cw::topology {

namespace {

// Swaps each tab, line feed and carriage return for a space so that a text fits in one field of
// the tab-separated wire line; every other character is kept.
std::string oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

}  // namespace

// Undecided, and any value outside the four named kinds, falls through to "undecided".
std::string_view kindWord(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Unknot: return "unknot";
        case Verdict::Knotted: return "knotted";
        case Verdict::NotPlanar: return "not-planar";
        case Verdict::Undecided: break;
    }
    return "undecided";
}

// Tries each kind's kindWord() in turn, so the two functions cannot disagree; the match is exact
// and case-sensitive.
std::optional<Verdict::Kind> kindFromWord(std::string_view word) {
    for (Verdict::Kind k : {Verdict::Unknot, Verdict::Knotted, Verdict::NotPlanar, Verdict::Undecided})
        if (kindWord(k) == word) return k;
    return std::nullopt;
}

// For example, a Knotted verdict with 3 crossings left, name "3_1" and some method gives
// "knotted\t3\t3_1\t" followed by the method and '\n'. Name and method are flattened; the count is
// written as it is.
std::string toLine(const Verdict& v) {
    std::string line(kindWord(v.kind));
    line += '\t';
    line += std::to_string(v.crossingsLeft);
    line += '\t';
    line += oneLine(v.name);
    line += '\t';
    line += oneLine(v.method);
    line += '\n';
    return line;
}

// Only one trailing '\n' is stripped; any other line break makes the line invalid.
std::optional<Verdict> fromLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (line.find('\n') != std::string_view::npos) return std::nullopt;
    std::string_view fields[4];
    // Splits off three fields at their tabs; the remainder is the fourth field and must hold no
    // tab, so a valid line has exactly three tabs. Empty name and method fields are accepted.
    for (int i = 0; i < 3; ++i) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[3] = line;
    if (fields[3].find('\t') != std::string_view::npos) return std::nullopt;

    Verdict v;
    const auto kind = kindFromWord(fields[0]);
    if (!kind) return std::nullopt;
    v.kind = *kind;
    const auto* first = fields[1].data();
    const auto* last = first + fields[1].size();
    const auto [end, ec] = std::from_chars(first, last, v.crossingsLeft);
    // The count must fill its whole field: from_chars takes no '+' sign, an overflow sets ec, and
    // values below -1, such as "-2", are refused.
    if (fields[1].empty() || ec != std::errc() || end != last || v.crossingsLeft < -1) return std::nullopt;
    v.name = std::string(fields[2]);
    v.method = std::string(fields[3]);
    return v;
}

// crossingsLeft stays -1 and the name stays empty, as for a verdict where no diagram was built.
Verdict undecided(std::string reason) {
    Verdict v;
    v.kind = Verdict::Undecided;
    v.method = oneLine(reason);
    return v;
}

// Linear search by exact match: "3_1" gives "trefoil", and a name with chirality or any other name
// gives an empty view.
std::string_view commonName(std::string_view classical) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"3_1", "trefoil"},
        {"4_1", "figure-eight knot"},
        {"5_1", "cinquefoil"},
        {"5_2", "three-twist knot"},
        {"6_1", "stevedore knot"},
    };
    for (const auto& [key, common] : kNames)
        if (key == classical) return common;
    return {};
}

std::string describe(const Verdict& v, bool movesUnravelled) {
    // The method is appended in brackets only when it is non-empty.
    const std::string how = v.method.empty() ? std::string() : " [" + v.method + "]";
    switch (v.kind) {
        case Verdict::Unknot:
            if (movesUnravelled) return "Unknot" + how + ".";
            return "Unknot: these moves did not finish it, but it unravels without any weave change" + how + ".";
        case Verdict::Knotted: {
            std::string what;
            // Without a name the text is the generic phrase; with one it is "trefoil (3_1)" when a
            // common name exists, else "the knot 7_4".
            if (v.name.empty()) {
                what = "not identified among the prime knots of up to 10 crossings";
            } else {
                const auto common = commonName(v.name);
                what = common.empty() ? "the knot " + v.name : std::string(common) + " (" + v.name + ")";
            }
            return "Knotted, " + what +
                   ": no sequence of moves can unravel it; only a weave change can help" + how + ".";
        }
        case Verdict::NotPlanar:
            return "Not planar: no drawing in the plane has its crossings in this order, so it describes no "
                   "string figure" + how + ".";
        case Verdict::Undecided: break;
    }
    // Reached for Undecided and for any unlisted kind: "Undecided: reason." or just "Undecided.".
    return "Undecided" + (v.method.empty() ? std::string() : ": " + v.method) + ".";
}

}  // namespace cw::topology
