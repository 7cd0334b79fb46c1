#include "tools/corpus/corpus.h"

#include "tools/corpus/hard_unknots.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace cw::corpus {
namespace {

using Rng = std::mt19937;

std::size_t below(Rng& rng, std::size_t n) { return static_cast<std::size_t>(rng() % n); }

int largestLabel(const Sequence& s) {
    int most = 0;
    for (int t : s) most = std::max(most, std::abs(t));
    return most;
}

// The two positions of label `label`.
void positionsOf(const Sequence& s, int label, std::size_t& p, std::size_t& q) {
    bool first = true;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (std::abs(s[k]) != label) continue;
        (first ? p : q) = k;
        first = false;
    }
}

void kink(Sequence& s, Rng& rng, int label) {
    const auto at = static_cast<std::ptrdiff_t>(below(rng, s.size() + 1));
    const int sign = rng() % 2 ? 1 : -1;
    s.insert(s.begin() + at, {sign * label, -sign * label});
}

// Pushes a strand at a crossing over or under the other strand there. The
// two strands meet at each corner of the crossing's four regions, so any
// arc of one beside the crossing and any arc of the other share a region;
// the finger pushed from one across the other meets the crossing nearer the
// corner first on both.
bool push(Sequence& s, Rng& rng, int a, int b) {
    if (s.size() < 2) return false;
    const int c = std::abs(s[below(rng, s.size())]);
    std::size_t p = 0, q = 0;
    positionsOf(s, c, p, q);
    const std::size_t n = s.size();
    const bool aOut = rng() % 2 == 0;  // the arc after p, else before
    const bool bOut = rng() % 2 == 0;
    // Arcs as their first position: the arc from k to k + 1 is arc k.
    const std::size_t arcA = aOut ? p : (p + n - 1) % n;
    const std::size_t arcB = bOut ? q : (q + n - 1) % n;
    if (arcA == arcB) return false;
    const int over = rng() % 2 ? 1 : -1;
    // What goes into each arc, in the direction of travel: nearer the
    // crossing first when the arc leaves it, last when it arrives.
    const Sequence intoA = aOut ? Sequence{over * a, over * b} : Sequence{over * b, over * a};
    const Sequence intoB = bOut ? Sequence{-over * a, -over * b} : Sequence{-over * b, -over * a};
    // Insert into the later arc first so the earlier position stays put.
    const auto insertAfter = [&](std::size_t arc, const Sequence& terms) {
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(arc + 1), terms.begin(), terms.end());
    };
    if (arcA > arcB) {
        insertAfter(arcA, intoA);
        insertAfter(arcB, intoB);
    } else {
        insertAfter(arcB, intoB);
        insertAfter(arcA, intoA);
    }
    return true;
}

// Passes a strand over a triangle: three pairs of side-by-side terms whose
// labels form a triangle, one strand over (or under) both others; the two
// terms of each pair change places.
bool triangle(Sequence& s, Rng& rng, const std::function<bool(const Sequence&)>& planar) {
    const std::size_t n = s.size();
    if (n < 6) return false;
    const std::size_t first = below(rng, n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (first + k) % n;
        const std::size_t i1 = (i + 1) % n;
        const int x = std::abs(s[i]);
        const int y = std::abs(s[i1]);
        if (x == y) continue;
        // The other term of y beside a term of some z, and the other term
        // of x beside the other term of z.
        std::size_t px = 0, qx = 0, py = 0, qy = 0;
        positionsOf(s, x, px, qx);
        positionsOf(s, y, py, qy);
        const std::size_t ox = px == i ? qx : px;
        const std::size_t oy = py == i1 ? qy : py;
        for (std::size_t side : {std::size_t{1}, n - 1}) {
            const std::size_t zy = (oy + side) % n;
            const int z = std::abs(s[zy]);
            if (z == x || z == y) continue;
            std::size_t zx = n;
            if (std::abs(s[(ox + 1) % n]) == z) zx = (ox + 1) % n;
            if (std::abs(s[(ox + n - 1) % n]) == z) zx = (ox + n - 1) % n;
            if (zx == n || zx == zy) continue;
            const std::size_t pairs[3][2] = {{i, i1}, {oy, zy}, {ox, zx}};
            bool oneStrandOver = false;
            for (const auto& pr : pairs) oneStrandOver = oneStrandOver || (s[pr[0]] > 0) == (s[pr[1]] > 0);
            if (!oneStrandOver) continue;
            Sequence moved = s;
            for (const auto& pr : pairs) std::swap(moved[pr[0]], moved[pr[1]]);
            if (!planar(moved)) continue;
            s = std::move(moved);
            return true;
        }
    }
    return false;
}

}  // namespace

Sequence torusKnot(int k) {
    Sequence s;
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= k; ++c) s.push_back((c + r) % 2 == 1 ? c : -c);
    return s;
}

Sequence scramble(Sequence s, const ScrambleOptions& options, std::uint32_t seed) {
    Rng rng(seed);
    int label = largestLabel(s);
    std::uniform_real_distribution<double> share(0, 1);
    while (static_cast<int>(s.size()) / 2 < options.crossings) {
        if (options.planar && share(rng) < options.triangleShare && triangle(s, rng, options.planar)) continue;
        const int room = options.crossings - static_cast<int>(s.size()) / 2;
        if (room >= 2 && (s.empty() ? false : rng() % 4 != 0)) {
            if (push(s, rng, label + 1, label + 2)) label += 2;
        } else {
            kink(s, rng, ++label);
        }
    }
    return s;
}

std::vector<Sequence> make(Kind kind, int count, std::uint32_t seed,
                           const std::function<bool(const Sequence&)>& planar) {
    std::vector<Sequence> out;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t figureSeed = seed * 7919u + static_cast<std::uint32_t>(k);
        ScrambleOptions options;
        Sequence start;
        switch (kind) {
            case Kind::Unknot50: options.crossings = 50; break;
            case Kind::Unknot100: options.crossings = 100; break;
            case Kind::Unknot200: options.crossings = 200; break;
            case Kind::Knot100:
                options.crossings = 100;
                start = torusKnot(3 + 2 * (k % 4));
                break;
            case Kind::HardUnknot200:
                options.crossings = 200;
                options.triangleShare = 0.6;
                options.planar = planar;
                break;
            case Kind::GordianUnknot200:
                out.push_back(gordianUnknot(200, figureSeed, 0.6));
                continue;
            case Kind::StuckUnknot200:
                out.push_back(gordianUnknot(200, figureSeed, 0));
                continue;
        }
        out.push_back(scramble(std::move(start), options, figureSeed));
    }
    return out;
}

std::string text(const Sequence& s) {
    std::string out;
    for (int t : s) {
        if (!out.empty()) out += ' ';
        out += std::to_string(t);
    }
    return out;
}

}  // namespace cw::corpus
