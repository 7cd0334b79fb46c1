#include "core/design_code.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace cw {
namespace {

// The sequence with its labels numbered 0..n-1 (in order of size) and the
// over/under bit of each term apart.
struct Packed {
    std::vector<int> label;
    std::vector<unsigned char> over;
    int crossings = 0;
};

// nullopt when a term is zero or a label is not used exactly twice; when
// `signs` is set the two terms must also have opposite signs.
std::optional<Packed> pack(std::span<const int> terms, bool signs) {
    const std::size_t m = terms.size();
    std::vector<std::pair<long long, std::size_t>> byLabel;
    byLabel.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        if (terms[i] == 0) return std::nullopt;
        byLabel.emplace_back(std::llabs(static_cast<long long>(terms[i])), i);
    }
    std::sort(byLabel.begin(), byLabel.end());
    Packed p;
    p.label.assign(m, 0);
    p.over.assign(m, 0);
    for (std::size_t k = 0; k < m; k += 2) {
        if (k + 1 >= m || byLabel[k].first != byLabel[k + 1].first) return std::nullopt;
        if (k + 2 < m && byLabel[k + 2].first == byLabel[k].first) return std::nullopt;
        const std::size_t a = byLabel[k].second;
        const std::size_t b = byLabel[k + 1].second;
        if (signs && (terms[a] > 0) == (terms[b] > 0)) return std::nullopt;
        p.label[a] = p.label[b] = p.crossings;
        ++p.crossings;
    }
    for (std::size_t i = 0; i < m; ++i) p.over[i] = terms[i] > 0 ? 1 : 0;
    return p;
}

// The least reading's keys (see the header): key 2*number + over for the
// design, number alone for the shape.
std::vector<int> leastReading(const Packed& p, bool design) {
    const int m = static_cast<int>(p.label.size());
    std::vector<int> best;
    if (m == 0) return best;
    std::vector<int> cand(static_cast<std::size_t>(m));
    std::vector<int> number(static_cast<std::size_t>(p.crossings), 0);
    std::vector<int> stamp(static_cast<std::size_t>(p.crossings), -1);
    int reading = 0;
    for (int start = 0; start < m; ++start) {
        for (int dir : {1, -1}) {
            ++reading;
            // Seen from the side where the first term is under: the other
            // side always starts with a larger key.
            const int flip = design ? p.over[static_cast<std::size_t>(start)] : 0;
            int next = 1;
            int order = best.empty() ? -1 : 0;  // -1: already below the best
            int pos = start;
            bool dropped = false;
            for (int k = 0; k < m; ++k) {
                const std::size_t at = static_cast<std::size_t>(pos);
                const std::size_t l = static_cast<std::size_t>(p.label[at]);
                if (stamp[l] != reading) {
                    stamp[l] = reading;
                    number[l] = next++;
                }
                const int key = design ? 2 * number[l] + (p.over[at] ^ flip) : number[l];
                if (order == 0) {
                    const int b = best[static_cast<std::size_t>(k)];
                    if (key > b) {
                        dropped = true;
                        break;
                    }
                    if (key < b) order = -1;
                }
                cand[static_cast<std::size_t>(k)] = key;
                pos += dir;
                if (pos == m) pos = 0;
                if (pos < 0) pos = m - 1;
            }
            if (!dropped && order == -1) best = cand;
        }
    }
    return best;
}

std::vector<int> designTerms(const std::vector<int>& keys) {
    std::vector<int> out;
    out.reserve(keys.size());
    for (int key : keys) out.push_back((key & 1) ? key / 2 : -(key / 2));
    return out;
}

std::string designText(const std::vector<int>& terms) {
    std::string s = "d1:";
    s.reserve(3 + terms.size() * 4);
    for (int t : terms) {
        s += t > 0 ? '+' : '-';
        s += std::to_string(std::abs(t));
    }
    return s;
}

std::string shapeText(const std::vector<int>& labels) {
    std::string s = "s1:";
    s.reserve(3 + labels.size() * 4);
    for (std::size_t k = 0; k < labels.size(); ++k) {
        if (k) s += '.';
        s += std::to_string(labels[k]);
    }
    return s;
}

// Reads an unsigned decimal label (no leading zero, at least 1) at `pos`.
std::optional<int> readLabel(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] < '1' || text[pos] > '9') return std::nullopt;
    int value = 0;
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc()) return std::nullopt;
    pos += static_cast<std::size_t>(ptr - first);
    return value;
}

}  // namespace

bool isPairedSequence(std::span<const int> terms) { return pack(terms, true).has_value(); }

std::vector<int> canonicalDesign(std::span<const int> terms) {
    const auto p = pack(terms, true);
    if (!p) return {};
    return designTerms(leastReading(*p, true));
}

std::vector<int> canonicalShape(std::span<const int> terms) {
    const auto p = pack(terms, false);
    if (!p) return {};
    return leastReading(*p, false);
}

std::optional<FigureCodes> figureCodes(std::span<const int> terms) {
    const auto p = pack(terms, true);
    if (!p) return std::nullopt;
    FigureCodes codes;
    codes.design = designText(designTerms(leastReading(*p, true)));
    codes.shape = shapeText(leastReading(*p, false));
    return codes;
}

std::optional<std::vector<int>> decodeDesign(std::string_view code) {
    if (code.substr(0, 3) != "d1:") return std::nullopt;
    std::vector<int> terms;
    std::size_t pos = 3;
    while (pos < code.size()) {
        const char sign = code[pos++];
        if (sign != '+' && sign != '-') return std::nullopt;
        const auto label = readLabel(code, pos);
        if (!label) return std::nullopt;
        terms.push_back(sign == '+' ? *label : -*label);
    }
    if (!terms.empty() && !isPairedSequence(terms)) return std::nullopt;
    if (canonicalDesign(terms) != terms) return std::nullopt;
    return terms;
}

std::optional<std::vector<int>> decodeShape(std::string_view code) {
    if (code.substr(0, 3) != "s1:") return std::nullopt;
    std::vector<int> labels;
    std::size_t pos = 3;
    while (pos < code.size()) {
        if (!labels.empty()) {
            if (code[pos] != '.') return std::nullopt;
            ++pos;
        }
        const auto label = readLabel(code, pos);
        if (!label) return std::nullopt;
        labels.push_back(*label);
    }
    if (!labels.empty() && !pack(labels, false)) return std::nullopt;
    if (canonicalShape(labels) != labels) return std::nullopt;
    return labels;
}

}  // namespace cw
