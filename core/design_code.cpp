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
    Packed p;
    p.label.assign(m, 0);
    p.over.assign(m, 0);
    for (std::size_t i = 0; i < m; ++i) {
        if (terms[i] == 0) return std::nullopt;
        p.over[i] = terms[i] > 0 ? 1 : 0;
    }
    // The places of each label, in order of size: by a table of the labels
    // when they are small, as they nearly always are, else by sorting.
    std::vector<std::pair<long long, std::size_t>> byLabel;
    byLabel.reserve(m);
    long long largest = 0;
    for (std::size_t i = 0; i < m; ++i) largest = std::max(largest, std::llabs(static_cast<long long>(terms[i])));
    if (largest <= static_cast<long long>(4 * m + 16)) {
        std::vector<int> count(static_cast<std::size_t>(largest) + 1, 0);
        std::vector<std::size_t> where(2 * (static_cast<std::size_t>(largest) + 1), 0);
        for (std::size_t i = 0; i < m; ++i) {
            const auto l = static_cast<std::size_t>(std::llabs(static_cast<long long>(terms[i])));
            if (count[l] < 2) where[2 * l + static_cast<std::size_t>(count[l])] = i;
            ++count[l];
        }
        for (std::size_t l = 1; l < count.size(); ++l)
            for (int k = 0; k < count[l]; ++k)
                byLabel.emplace_back(static_cast<long long>(l), k < 2 ? where[2 * l + static_cast<std::size_t>(k)] : m);
    } else {
        for (std::size_t i = 0; i < m; ++i) byLabel.emplace_back(std::llabs(static_cast<long long>(terms[i])), i);
        std::sort(byLabel.begin(), byLabel.end());
    }
    for (std::size_t k = 0; k < m; k += 2) {
        if (k + 1 >= m || byLabel[k].first != byLabel[k + 1].first) return std::nullopt;
        if (k + 2 < m && byLabel[k + 2].first == byLabel[k].first) return std::nullopt;
        const std::size_t a = byLabel[k].second;
        const std::size_t b = byLabel[k + 1].second;
        if (signs && (terms[a] > 0) == (terms[b] > 0)) return std::nullopt;
        p.label[a] = p.label[b] = p.crossings;
        ++p.crossings;
    }
    return p;
}

// The least reading's keys (see the header): key 2*number + over for the
// design, number alone for the shape.
//
// Every reading (a start, a direction and, for the design, the side from
// which the first term is under: the other side always starts with a larger
// key) is a candidate. The readings are extended one key at a time, and
// after each step only those with the least key so far go on. The survivors
// share their keys so far, so they also share which steps met a crossing
// for the first time and the number each got: a candidate only needs its
// start and direction. A term met the second time has the number given at
// its partner's step.
std::vector<int> leastReading(const Packed& p, bool design) {
    const int m = static_cast<int>(p.label.size());
    std::vector<int> keys;
    if (m == 0) return keys;
    keys.reserve(static_cast<std::size_t>(m));

    // The other place of each term's crossing.
    std::vector<int> partner(static_cast<std::size_t>(m), -1);
    {
        std::vector<int> first(static_cast<std::size_t>(p.crossings), -1);
        for (int i = 0; i < m; ++i) {
            int& f = first[static_cast<std::size_t>(p.label[static_cast<std::size_t>(i)])];
            if (f < 0) {
                f = i;
            } else {
                partner[static_cast<std::size_t>(i)] = f;
                partner[static_cast<std::size_t>(f)] = i;
            }
        }
    }

    struct Candidate {
        int start;
        int dir;
    };
    std::vector<Candidate> alive;
    alive.reserve(2 * static_cast<std::size_t>(m));
    for (int start = 0; start < m; ++start)
        for (int dir : {1, -1}) alive.push_back({start, dir});

    std::vector<int> numberAt(static_cast<std::size_t>(m), 0);  // number given at each step
    std::vector<int> keyOf(alive.size(), 0);
    int next = 1;
    for (int k = 0; k < m; ++k) {
        int least = 0;
        bool fresh = false;  // the least key meets a crossing for the first time
        for (std::size_t c = 0; c < alive.size(); ++c) {
            const Candidate& cand = alive[c];
            int pos = cand.start + cand.dir * k;
            if (pos >= m) pos -= m;
            if (pos < 0) pos += m;
            const int other = partner[static_cast<std::size_t>(pos)];
            int back = cand.dir > 0 ? other - cand.start : cand.start - other;  // partner's step
            if (back < 0) back += m;
            const bool isNew = back > k;
            const int number = isNew ? next : numberAt[static_cast<std::size_t>(back)];
            int key = number;
            if (design) {
                const int flip = p.over[static_cast<std::size_t>(cand.start)];
                key = 2 * number + (p.over[static_cast<std::size_t>(pos)] ^ flip);
            }
            keyOf[c] = key;
            if (c == 0 || key < least) {
                least = key;
                fresh = isNew;
            }
        }
        std::size_t kept = 0;
        for (std::size_t c = 0; c < alive.size(); ++c)
            if (keyOf[c] == least) alive[kept++] = alive[c];
        alive.resize(kept);
        keys.push_back(least);
        if (fresh) numberAt[static_cast<std::size_t>(k)] = next++;
    }
    return keys;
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
