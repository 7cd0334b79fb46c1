// The knot determinant: exact values on known knots, 1 on unknots, and the
// modular elimination against an exact determinant on random diagrams.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/knot_determinant.h"
#include "core/plain_model.h"
#include "core/weave_suggest.h"
#include "ui/catalogue.h"

namespace cw {
namespace {

__extension__ using i128 = __int128;

std::vector<int> parse(std::string_view text) {
    std::vector<int> out;
    std::string s(text);
    char* p = s.data();
    char* end = nullptr;
    for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
        out.push_back(static_cast<int>(v));
        p = end;
    }
    return out;
}

// The (2, n) torus knot drawn as a closed two-strand twist: 1 -2 3 -4 ...
std::vector<int> torusTwist(int n) {
    std::vector<int> t;
    for (int i = 0; i < 2 * n; ++i) t.push_back((i % 2 == 0 ? 1 : -1) * (i % n + 1));
    return t;
}

// A sequence with every label shifted by `by`.
std::vector<int> shifted(std::vector<int> t, int by) {
    for (int& v : t) v += v > 0 ? by : -by;
    return t;
}

// The closure of a braid on `strands` strands: generator i (1-based) joins
// positions i and i+1, positive when the strand coming from position i
// passes over. Empty when the closure is not one loop. Labels are the
// generators' indices plus one.
std::vector<int> braidClosure(int strands, const std::vector<int>& word) {
    const int len = static_cast<int>(word.size());
    std::vector<int> terms;
    int pos = 1;
    for (int round = 0; round < strands; ++round) {
        for (int k = 0; k < len; ++k) {
            const int g = std::abs(word[static_cast<std::size_t>(k)]);
            if (pos != g && pos != g + 1) continue;
            const bool fromLeft = pos == g;
            const bool over = fromLeft == (word[static_cast<std::size_t>(k)] > 0);
            terms.push_back(over ? k + 1 : -(k + 1));
            pos = fromLeft ? g + 1 : g;
        }
        if (pos == 1) break;
    }
    if (static_cast<int>(terms.size()) != 2 * len) return {};
    return terms;
}

// |det| of the colouring matrix with its first row and column struck out,
// built independently of the code under test and computed exactly (Bareiss).
i128 exactDeterminant(const std::vector<int>& terms) {
    const int n = static_cast<int>(terms.size()) / 2;
    if (n <= 1) return 1;
    std::vector<int> label;  // crossing index by label order of appearance
    auto indexOf = [&](int l) {
        for (std::size_t i = 0; i < label.size(); ++i)
            if (label[i] == l) return static_cast<int>(i);
        label.push_back(l);
        return static_cast<int>(label.size()) - 1;
    };
    std::vector<std::vector<i128>> full(static_cast<std::size_t>(n), std::vector<i128>(static_cast<std::size_t>(n), 0));
    // Arc a = number of under-passings seen so far, modulo n.
    int unders = 0;
    for (int t : terms) unders += t < 0;
    int arc = 0;
    for (int t : terms) {
        const auto c = static_cast<std::size_t>(indexOf(std::abs(t)));
        if (t > 0) {
            full[c][static_cast<std::size_t>(arc)] += 2;
        } else {
            full[c][static_cast<std::size_t>(arc)] -= 1;
            arc = (arc + 1) % unders;
            full[c][static_cast<std::size_t>(arc)] -= 1;
        }
    }
    const int m = n - 1;
    std::vector<std::vector<i128>> a(static_cast<std::size_t>(m), std::vector<i128>(static_cast<std::size_t>(m)));
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                full[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(j + 1)];
    i128 prev = 1;
    int sign = 1;
    for (int k = 0; k < m - 1; ++k) {
        auto K = static_cast<std::size_t>(k);
        if (a[K][K] == 0) {
            int r = k + 1;
            while (r < m && a[static_cast<std::size_t>(r)][K] == 0) ++r;
            if (r == m) return 0;
            std::swap(a[K], a[static_cast<std::size_t>(r)]);
            sign = -sign;
        }
        for (std::size_t i = K + 1; i < static_cast<std::size_t>(m); ++i)
            for (std::size_t j = K + 1; j < static_cast<std::size_t>(m); ++j)
                a[i][j] = (a[i][j] * a[K][K] - a[i][K] * a[K][j]) / prev;
        prev = a[K][K];
    }
    const i128 d = a[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(m - 1)] * sign;
    return d < 0 ? -d : d;
}

std::uint32_t residue(i128 v, std::uint32_t p) {
    const i128 r = v % static_cast<i128>(p);
    return static_cast<std::uint32_t>(r < 0 ? r + p : r);
}

bool analysisUnravels(const std::vector<int>& terms) {
    std::string text;
    for (int t : terms) text += std::to_string(t) + " ";
    PlainModel win;
    FigureState st;
    win.setText(Control::Inputpanel, text);
    Button1Click(st, win);
    return st.CSlen > 0 && WeaveChangeUnravels(st, {});
}

TEST(KnotDeterminant, KnownKnots) {
    std::vector<int> chain;
    for (int k = 0; k < 66; ++k) {
        const auto part = shifted(parse("1 -2 3 -1 2 -3"), 3 * k);
        chain.insert(chain.end(), part.begin(), part.end());
    }
    struct Row {
        const char* name;
        std::vector<int> terms;
        i128 determinant;  // 0: too big to check exactly here
    };
    const Row rows[] = {
        {"trefoil", parse("1 -2 3 -1 2 -3"), 3},
        {"mirror trefoil", parse("-1 2 -3 1 -2 3"), 3},
        {"figure-eight", parse("1 -2 3 -1 4 -3 2 -4"), 5},
        {"5_1", torusTwist(5), 5},
        {"trefoil, labels 7 40 9", parse("7 -40 9 -7 40 -9"), 3},
        {"trefoil # figure-eight", parse("1 -2 3 -1 2 -3 4 -5 6 -4 7 -6 5 -7"), 15},
        {"(2,199) torus knot", torusTwist(199), 199},
        {"chain of 66 trefoils", chain, 0},
    };
    DeterminantWorkspace ws;
    for (const Row& row : rows) {
        EXPECT_TRUE(determinantProvesKnotted(row.terms)) << row.name;
        EXPECT_TRUE(ws.provesKnotted(row.terms)) << row.name;
        if (row.determinant != 0) {
            for (std::uint32_t p : determinantPrimes(3)) {
                const std::uint32_t d = ws.modPrime(row.terms, p);
                const auto want = residue(row.determinant, p);
                EXPECT_TRUE(d == want || d == (p - want) % p) << row.name << " mod " << p << ": " << d;
            }
        }
    }
    // 3^66 mod a prime, for the chain.
    const std::uint32_t p = determinantPrimes(1)[0];
    std::uint64_t want = 1;
    for (int k = 0; k < 66; ++k) want = want * 3 % p;
    const std::uint32_t d = ws.modPrime(chain, p);
    EXPECT_TRUE(d == want || d == p - want) << d;
}

TEST(KnotDeterminant, UnknotsAndDegenerateDiagrams) {
    const std::vector<std::vector<int>> unknots = {
        {},
        parse("1 -1"),
        parse("-1 1"),
        parse("1 -1 2 -2"),
        parse("-1 -2 2 1"),
        parse("1 2 -1 -2"),  // two crossings passed together
        parse("1 -2 3 -1 2 3"),  // not a sequence: 3 over twice
        parse("1 -2 3 -1 2 -3 -3"),  // odd length
        parse("1 -1 0 0"),
    };
    for (const auto& t : unknots) EXPECT_FALSE(determinantProvesKnotted(t)) << ::testing::PrintToString(t);
    // Kinks added anywhere keep the trefoil knotted and the determinant 3.
    DeterminantWorkspace ws;
    const std::vector<int> kinked = parse("8 -8 1 -2 -9 9 3 -1 2 -3 10 -10");
    EXPECT_TRUE(ws.provesKnotted(kinked));
    const std::uint32_t p = determinantPrimes(1)[0];
    const std::uint32_t d = ws.modPrime(kinked, p);
    EXPECT_TRUE(d == 3 || d == p - 3) << d;
}

TEST(KnotDeterminant, SamplesThatUnravelHaveDeterminantOne) {
    int unravelled = 0;
    for (const auto& entry : kSampleCatalogue) {
        const auto terms = parse(entry.sequence);
        if (!analysisUnravels(terms)) continue;
        ++unravelled;
        EXPECT_FALSE(determinantProvesKnotted(terms)) << entry.name;
    }
    EXPECT_GE(unravelled, 3);
}

TEST(KnotDeterminant, RandomBraidClosuresAgreeWithExactDeterminant) {
    std::mt19937 rng(20240611);
    DeterminantWorkspace ws;
    const auto primes = determinantPrimes(2);
    int closures = 0, unravelled = 0, knotted = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const int strands = 2 + static_cast<int>(rng() % 4);
        const int len = 1 + static_cast<int>(rng() % 14);
        std::vector<int> word;
        for (int k = 0; k < len; ++k) {
            const int g = 1 + static_cast<int>(rng() % static_cast<unsigned>(strands - 1));
            word.push_back(rng() % 2 ? g : -g);
        }
        const auto terms = braidClosure(strands, word);
        if (terms.empty()) continue;
        ++closures;
        const i128 exact = exactDeterminant(terms);
        const bool proves = ws.provesKnotted(terms);
        EXPECT_EQ(proves, exact != 1) << ::testing::PrintToString(terms);
        for (std::uint32_t p : primes) {
            const std::uint32_t d = ws.modPrime(terms, p);
            const auto want = residue(exact, p);
            EXPECT_TRUE(d == want || d == (p - want) % p) << ::testing::PrintToString(terms);
        }
        knotted += proves;
        if (analysisUnravels(terms)) {
            ++unravelled;
            EXPECT_FALSE(proves) << "unravels but determinant not 1: " << ::testing::PrintToString(terms);
        }
    }
    // The draw covers both kinds in numbers.
    EXPECT_GT(closures, 500);
    EXPECT_GT(unravelled, 100);
    EXPECT_GT(knotted, 100);
}

}  // namespace
}  // namespace cw

// The primes are the largest below 2^31, in order, none left out: checked
// here by trial division, independently of the test the library uses.
TEST(KnotDeterminant, PrimesAreTheLargestBelowTwoToThe31) {
    const auto trialPrime = [](std::uint32_t v) {
        if (v < 2 || v % 2 == 0) return v == 2;
        for (std::uint32_t d = 3; static_cast<std::uint64_t>(d) * d <= v; d += 2)
            if (v % d == 0) return false;
        return true;
    };
    const auto primes = cw::determinantPrimes(70);  // past the 64 kept in a table
    ASSERT_EQ(primes.size(), 70u);
    std::uint32_t above = 0x80000000u;
    for (std::uint32_t p : primes) {
        for (std::uint32_t v = above - 1; v > p; --v) EXPECT_FALSE(trialPrime(v)) << v << " was left out";
        EXPECT_TRUE(trialPrime(p)) << p;
        above = p;
    }
}
