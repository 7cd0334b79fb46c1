// Sequences for testing and measuring the drawing: the samples, and larger
// figures made by joining samples end to end (a connected sum keeps a
// sequence valid and plane), relabelled, with random crossings reversed.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

namespace cw::drawing::testing {

inline std::vector<int> parseTerms(std::string_view text) {
    std::vector<int> terms;
    std::istringstream in{std::string(text)};
    for (int t; in >> t;) terms.push_back(t);
    return terms;
}

// Joins the given sequences (each cut at a random point) into one with at
// most `crossings` crossings (as near as the parts allow), relabelled at random, with about a quarter of
// the crossings reversed.
inline std::vector<int> joinedFigure(const std::vector<std::vector<int>>& parts, int crossings, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> out;
    int offset = 0;
    while (static_cast<int>(out.size()) < 2 * crossings) {
        const int room = 2 * crossings - static_cast<int>(out.size());
        std::vector<const std::vector<int>*> fitting;
        for (const auto& p : parts)
            if (!p.empty() && static_cast<int>(p.size()) <= room) fitting.push_back(&p);
        if (fitting.empty()) break;
        const auto& part = *fitting[rng() % fitting.size()];
        const size_t cut = rng() % part.size();
        int top = 0;
        for (size_t k = 0; k < part.size(); ++k) {
            const int t = part[(cut + k) % part.size()];
            out.push_back(t > 0 ? t + offset : t - offset);
            top = std::max(top, std::abs(t));
        }
        offset += top;
    }
    std::vector<int> labels;
    for (int t : out)
        if (t > 0) labels.push_back(t);
    std::vector<int> shuffled = labels;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    std::map<int, int> rename;
    std::map<int, bool> reverse;
    for (size_t k = 0; k < labels.size(); ++k) {
        rename[labels[k]] = shuffled[k];
        reverse[labels[k]] = rng() % 4 == 0;
    }
    for (int& t : out) {
        const int a = std::abs(t);
        t = (t > 0) != reverse[a] ? rename[a] : -rename[a];
    }
    return out;
}

}  // namespace cw::drawing::testing
