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


// The sequence of a random closed polygon in the plane: its self-crossings
// in the order met, each over or under at random. Grows the polygon until it
// has at least `crossings` crossings.
inline std::vector<int> randomCurve(int crossings, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(0.0, 1.0);
    struct P {
        double x, y;
    };
    std::vector<P> pts;
    for (int k = 0; k < 3; ++k) pts.push_back({coord(rng), coord(rng)});
    for (;;) {
        const size_t k = pts.size();
        // Crossings on each side, as (parameter along the side, crossing id).
        std::vector<std::vector<std::pair<double, int>>> along(k);
        int found = 0;
        for (size_t i = 0; i < k; ++i)
            for (size_t j = i + 2; j < k; ++j) {
                if (i == 0 && j == k - 1) continue;
                const P a = pts[i], b = pts[(i + 1) % k], c = pts[j], d = pts[(j + 1) % k];
                const double den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
                if (den == 0) continue;
                const double s = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / den;
                const double t = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / den;
                if (s <= 0 || s >= 1 || t <= 0 || t >= 1) continue;
                ++found;
                along[i].push_back({s, found});
                along[j].push_back({t, found});
            }
        if (found >= crossings) {
            std::vector<int> out;
            std::vector<int> over(found + 1, 0);
            for (int c = 1; c <= found; ++c) over[c] = rng() % 2 == 0 ? 1 : -1;
            std::vector<bool> seen(found + 1, false);
            for (auto& side : along) {
                std::sort(side.begin(), side.end());
                for (auto [s, c] : side) {
                    out.push_back(seen[c] ? -over[c] * c : over[c] * c);
                    seen[c] = true;
                }
            }
            return out;
        }
        pts.push_back({coord(rng), coord(rng)});
    }
}

}  // namespace cw::drawing::testing
