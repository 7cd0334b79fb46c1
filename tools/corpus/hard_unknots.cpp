#include "tools/corpus/hard_unknots.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <unordered_map>

namespace cw::corpus {
namespace {

using Rng = std::mt19937;

// The terms met at letter k by a strand at `position`, moving down or up;
// the position after it, or 0 when the letter does not touch the strand.
int meet(int letter, int k, int position, bool down, Sequence& out) {
    const int i = std::abs(letter);
    const int label = k + 1;
    if (position != i && position != i + 1) return 0;
    // The over strand runs from position i at the top to i + 1 at the
    // bottom for s_i, the other way for its inverse.
    const bool leftToRight = (position == i) == down;
    const bool over = leftToRight == (letter > 0);
    out.push_back(over ? label : -label);
    return position == i ? i + 1 : i;
}

}  // namespace

Sequence platClosure(const PlatWord& word) {
    Sequence s;
    const int m = static_cast<int>(word.size());
    int position = 1;
    bool down = true;
    // Each sweep down or up the braid ends at a cap, which turns the strand
    // back on the neighbouring position; the strand is back where it
    // started after at most four sweeps, and it is the only component when
    // it has passed all four caps (a component without crossings adds no
    // terms).
    int sweeps = 0;
    while (sweeps < 4) {
        ++sweeps;
        if (down) {
            for (int k = 0; k < m; ++k)
                if (const int next = meet(word[k], k, position, true, s)) position = next;
        } else {
            for (int k = m - 1; k >= 0; --k)
                if (const int next = meet(word[k], k, position, false, s)) position = next;
        }
        position = position % 2 == 1 ? position + 1 : position - 1;
        down = !down;
        if (position == 1 && down) break;
    }
    if (sweeps != 4 || s.size() != 2 * word.size()) return {};
    return s;
}

bool platIsUnknot(const PlatWord& word) {
    if (word.empty() || std::abs(word.front()) != 2 || std::abs(word.back()) != 2) return false;
    // The runs' exponent sums, s1/s3 runs negated.
    std::vector<long long> terms;
    bool middle = false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const bool isMiddle = std::abs(word[k]) != 2;
        if (k == 0 || isMiddle != middle) terms.push_back(0);
        middle = isMiddle;
        const long long unit = word[k] > 0 ? 1 : -1;
        terms.back() += isMiddle ? -unit : unit;
    }
    // p/q from the last term up; a run summing to 0 still counts as a term.
    long long p = 1, q = 0;
    for (auto it = terms.rbegin(); it != terms.rend(); ++it) {
        const long long next = *it * p + q;
        q = p;
        p = next;
        if (std::llabs(p) > (1LL << 40)) return false;
    }
    return std::llabs(p) == 1;
}

MonotoneMoves monotoneMoves(const Sequence& s) {
    MonotoneMoves moves;
    const std::size_t n = s.size();
    // Each label's four neighbours along the string.
    std::unordered_map<int, std::array<int, 4>> neighbours;
    std::unordered_map<int, int> filled;
    for (std::size_t k = 0; k < n; ++k) {
        const int u = std::abs(s[k]);
        const int v = std::abs(s[(k + 1) % n]);
        if (u == v) {
            moves.cancellation = true;  // a kink
            return moves;
        }
        neighbours[u][static_cast<std::size_t>(filled[u]++)] = v;
        neighbours[v][static_cast<std::size_t>(filled[v]++)] = u;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const int a = s[k];
        const int b = s[(k + 1) % n];
        if ((a > 0) != (b > 0)) continue;  // the strand alternates here
        const int u = std::abs(a);
        const int v = std::abs(b);
        const auto& nu = neighbours[u];
        const auto& nv = neighbours[v];
        if (std::count(nu.begin(), nu.end(), v) >= 2) {
            moves.cancellation = true;  // a bigon
            return moves;
        }
        for (int w : nu) {
            if (w != v && std::find(nv.begin(), nv.end(), w) != nv.end()) {
                ++moves.triangles;
                break;
            }
        }
    }
    return moves;
}

bool monotoneStuck(const Sequence& s) {
    if (s.empty()) return false;
    const MonotoneMoves moves = monotoneMoves(s);
    return !moves.cancellation && moves.triangles == 0;
}

Sequence unknotPiece(std::uint32_t seed, int maxCrossings, bool withTriangles) {
    Rng rng(seed);
    const auto exponent = [&](int low) {
        const int e = low + static_cast<int>(rng() % static_cast<unsigned>(4 - low));  // low..3
        return rng() % 2 ? e : -e;
    };
    for (;;) {
        PlatWord word;
        const int runs = rng() % 2 ? 5 : 7;
        for (int r = 0; r < runs; ++r) {
            if (r % 2 == 0) {
                const int e = exponent(1);
                for (int j = 0; j < std::abs(e); ++j) word.push_back(e > 0 ? 2 : -2);
                continue;
            }
            // A twist split between positions 1-2 and 3-4, letters mixed.
            const int left = exponent(0);
            const int right = exponent(0);
            PlatWord run;
            for (int j = 0; j < std::abs(left); ++j) run.push_back(left > 0 ? 1 : -1);
            for (int j = 0; j < std::abs(right); ++j) run.push_back(right > 0 ? 3 : -3);
            if (run.empty()) run.push_back(rng() % 2 ? 1 : -1);
            std::shuffle(run.begin(), run.end(), rng);
            word.insert(word.end(), run.begin(), run.end());
        }
        const int crossings = static_cast<int>(word.size());
        if (crossings < 8 || crossings > maxCrossings || !platIsUnknot(word)) continue;
        Sequence s = platClosure(word);
        if (s.empty()) continue;
        const MonotoneMoves moves = monotoneMoves(s);
        if (!moves.cancellation && (moves.triangles > 0) == withTriangles) return s;
    }
}

Sequence connectedSum(const Sequence& a, std::size_t at, const Sequence& b, std::size_t from) {
    int offset = 0;
    for (int t : a) offset = std::max(offset, std::abs(t));
    Sequence out(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t k = 0; k < b.size(); ++k) {
        const int t = b[(from + k) % b.size()];
        out.push_back(t > 0 ? t + offset : t - offset);
    }
    out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(at), a.end());
    return out;
}

Sequence gordianUnknot(int crossings, std::uint32_t seed, double triangleShare) {
    constexpr int kMinPiece = 8;
    constexpr int kMaxPiece = 20;
    Rng rng(seed);
    std::uniform_real_distribution<double> share(0, 1);
    Sequence sum;
    for (;;) {
        const int room = crossings - static_cast<int>(sum.size()) / 2;
        if (room < kMinPiece + 2) break;
        const bool withTriangles = !sum.empty() && share(rng) < triangleShare;
        Sequence piece = unknotPiece(rng(), std::min(room, kMaxPiece), withTriangles);
        if (rng() % 2) {
            for (int& t : piece) t = -t;  // the mirror image
        }
        if (rng() % 2) std::reverse(piece.begin(), piece.end());  // the other way round
        if (sum.empty()) {
            sum = std::move(piece);
            continue;
        }
        // A place on the sum and one on the piece that make no cancellation
        // (and no triangle, when all is stuck so far) along the seam: a seam
        // face always has four sides or more, but the test on cycles is
        // cautious.
        const MonotoneMoves before = monotoneMoves(sum);
        const int expected = before.triangles + monotoneMoves(piece).triangles;
        for (int attempt = 0; attempt < 64; ++attempt) {
            const std::size_t at = rng() % sum.size();
            const std::size_t from = rng() % piece.size();
            Sequence joined = connectedSum(sum, at, piece, from);
            const MonotoneMoves after = monotoneMoves(joined);
            if (!after.cancellation && after.triangles <= expected) {
                sum = std::move(joined);
                break;
            }
        }
    }
    return sum;
}

}  // namespace cw::corpus
