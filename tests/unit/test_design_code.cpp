// Design and shape codes: known codes, invariance under every way of writing
// the same figure, and codes that tell different figures apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/design_code.h"

namespace cw {
namespace {

struct Rng {
    std::mt19937_64 gen;
    explicit Rng(std::uint64_t seed) : gen(seed) {}
    int below(int n) { return static_cast<int>(gen() % static_cast<std::uint64_t>(n)); }
};

// A random sequence of `crossings` crossings, each label twice with opposite
// signs, the two places of a label an even number of terms apart.
std::vector<int> randomSequence(Rng& r, int crossings) {
    const int m = 2 * crossings;
    std::vector<int> odd;
    for (int p = 1; p < m; p += 2) odd.push_back(p);
    std::shuffle(odd.begin(), odd.end(), r.gen);
    std::vector<int> seq(static_cast<std::size_t>(m));
    for (int k = 0; k < crossings; ++k) {
        const int sign = r.below(2) ? 1 : -1;
        seq[static_cast<std::size_t>(2 * k)] = sign * (k + 1);
        seq[static_cast<std::size_t>(odd[static_cast<std::size_t>(k)])] = -sign * (k + 1);
    }
    return seq;
}

// The same figure written another way: labels renumbered (to any numbers,
// large ones too), started elsewhere, perhaps followed the other way and
// perhaps seen from the back.
std::vector<int> rewrite(Rng& r, const std::vector<int>& seq) {
    const int m = static_cast<int>(seq.size());
    std::set<int> used;
    std::vector<int> newLabel(static_cast<std::size_t>(m + 1), 0);
    for (int t : seq) {
        int& l = newLabel[static_cast<std::size_t>(std::abs(t))];
        while (l == 0) {
            const int candidate = 1 + r.below(5000);
            if (used.insert(candidate).second) l = candidate;
        }
    }
    const int start = r.below(m);
    const bool back = r.below(2) == 1;
    const bool reverse = r.below(2) == 1;
    std::vector<int> out;
    for (int k = 0; k < m; ++k) {
        const int pos = ((reverse ? start - k : start + k) % m + m) % m;
        const int t = seq[static_cast<std::size_t>(pos)];
        const int label = newLabel[static_cast<std::size_t>(std::abs(t))];
        out.push_back((t > 0) != back ? label : -label);
    }
    return out;
}

// Every reading of a sequence, each renumbered in order of first appearance:
// an independent description of "the same figure" for the brute-force check.
std::set<std::vector<int>> allReadings(const std::vector<int>& seq, bool signs) {
    std::set<std::vector<int>> readings;
    const int m = static_cast<int>(seq.size());
    for (int start = 0; start < m; ++start)
        for (int dir : {1, -1})
            for (int flip : {1, -1}) {
                std::vector<int> number(static_cast<std::size_t>(m + 1), 0);
                int next = 1;
                std::vector<int> reading;
                for (int k = 0; k < m; ++k) {
                    const int t = seq[static_cast<std::size_t>(((start + dir * k) % m + m) % m)];
                    int& n = number[static_cast<std::size_t>(std::abs(t))];
                    if (n == 0) n = next++;
                    reading.push_back(signs ? (t * flip > 0 ? n : -n) : n);
                }
                readings.insert(reading);
            }
    return readings;
}

TEST(DesignCode, KnownCodes) {
    struct Case {
        std::vector<int> terms;
        const char* design;
        const char* shape;
    };
    const Case cases[] = {
        {{}, "d1:", "s1:"},
        {{-1, -2, 2, 1}, "d1:-1+1+2-2", "s1:1.1.2.2"},
        {{1, -2, 3, -1, 2, -3}, "d1:-1+2-3+1-2+3", "s1:1.2.3.1.2.3"},
        {{-1, 2, -3, 1, -2, 3}, "d1:-1+2-3+1-2+3", "s1:1.2.3.1.2.3"},  // seen from the back
        {{7, -7}, "d1:-1+1", "s1:1.1"},
        {{1, 2, -3, -1, -2, 3}, "d1:-1-2-3+1+2+3", "s1:1.2.3.1.2.3"},  // same shape, other weave
    };
    for (const Case& c : cases) {
        const auto codes = figureCodes(c.terms);
        ASSERT_TRUE(codes.has_value());
        EXPECT_EQ(codes->design, c.design);
        EXPECT_EQ(codes->shape, c.shape);
    }
}

TEST(DesignCode, RefusesUnpairedSequences) {
    const std::vector<std::vector<int>> bad = {
        {1}, {1, 1}, {1, -1, 1, -1}, {1, -2}, {0, 0}, {1, -1, 2},
    };
    for (const auto& terms : bad) {
        EXPECT_FALSE(figureCodes(terms).has_value());
        EXPECT_FALSE(isPairedSequence(terms));
    }
    // Labels above 999 (as the moves make them) are fine.
    EXPECT_TRUE(figureCodes(std::vector<int>{1201, -1201}).has_value());
}

TEST(DesignCode, SameFigureWrittenAnyWayGetsTheSameCodes) {
    Rng r(20261217);
    for (int round = 0; round < 300; ++round) {
        const int crossings = 1 + r.below(round < 250 ? 12 : 200);
        const auto seq = randomSequence(r, crossings);
        const auto codes = figureCodes(seq);
        ASSERT_TRUE(codes.has_value());
        for (int k = 0; k < 4; ++k) {
            const auto other = rewrite(r, seq);
            const auto otherCodes = figureCodes(other);
            ASSERT_TRUE(otherCodes.has_value());
            EXPECT_EQ(otherCodes->design, codes->design);
            EXPECT_EQ(otherCodes->shape, codes->shape);
        }
        // Changing the weave never changes the shape.
        auto rewoven = seq;
        const int label = 1 + r.below(crossings);
        for (int& t : rewoven)
            if (std::abs(t) == label) t = -t;
        EXPECT_EQ(figureCodes(rewoven)->shape, codes->shape);
    }
}

TEST(DesignCode, CodesReadBackToTheirCanonicalForm) {
    Rng r(7);
    for (int round = 0; round < 200; ++round) {
        const auto seq = randomSequence(r, 1 + r.below(60));
        const auto codes = figureCodes(seq);
        ASSERT_TRUE(codes.has_value());
        const auto design = decodeDesign(codes->design);
        const auto shape = decodeShape(codes->shape);
        ASSERT_TRUE(design.has_value()) << codes->design;
        ASSERT_TRUE(shape.has_value()) << codes->shape;
        EXPECT_EQ(*design, canonicalDesign(seq));
        EXPECT_EQ(*shape, canonicalShape(seq));
        // The canonical form is a reading of the figure itself.
        EXPECT_TRUE(allReadings(seq, true).count(*design));
        EXPECT_TRUE(allReadings(seq, false).count(*shape));
        EXPECT_EQ(figureCodes(*design)->design, codes->design);
    }
}

// The canonical forms are the least readings in the codes' order (a design
// term n < 0 is key 2|n|, n > 0 is 2n + 1; a shape reading is compared as it
// is), found here by listing every reading. Symmetric figures, whose
// readings tie for long stretches, are among them.
TEST(DesignCode, CanonicalFormsAreTheLeastReadings) {
    const auto designKeys = [](const std::vector<int>& reading) {
        std::vector<int> keys;
        for (int v : reading) keys.push_back(2 * std::abs(v) + (v > 0 ? 1 : 0));
        return keys;
    };
    std::vector<std::vector<int>> figures;
    Rng r(2024);
    for (int k = 0; k < 150; ++k) figures.push_back(randomSequence(r, 1 + r.below(25)));
    for (int n : {1, 3, 5, 8, 12}) {
        std::vector<int> twist, kinks, doubled;
        for (int i = 0; i < 2 * n; ++i) twist.push_back((i % n + 1) * (i % 2 == 0 ? 1 : -1));
        for (int i = 1; i <= n; ++i) kinks.insert(kinks.end(), {i, -i});
        for (int i = 1; i <= n; ++i) doubled.insert(doubled.end(), {i, -(i % n + 1)});
        if (n % 2 == 1) figures.push_back(twist);  // 1 -2 3 -1 2 -3 ...: alternating
        figures.push_back(kinks);
        figures.push_back(doubled);
    }
    for (const auto& seq : figures) {
        SCOPED_TRACE(::testing::PrintToString(seq));
        const auto signedReadings = allReadings(seq, true);
        const auto least = *std::min_element(signedReadings.begin(), signedReadings.end(),
                                             [&](const auto& a, const auto& b) { return designKeys(a) < designKeys(b); });
        EXPECT_EQ(canonicalDesign(seq), least);
        EXPECT_EQ(canonicalShape(seq), *allReadings(seq, false).begin());
    }
}

TEST(DesignCode, EqualCodesExactlyForTheSameFigure) {
    // Many small figures, compared pairwise against the brute-force answer.
    Rng r(99);
    std::vector<std::vector<int>> figures;
    for (int k = 0; k < 120; ++k) figures.push_back(randomSequence(r, 1 + r.below(4)));
    int sameDesign = 0, differentDesign = 0;
    for (std::size_t a = 0; a < figures.size(); ++a) {
        const auto readingsSigned = allReadings(figures[a], true);
        const auto readingsPlain = allReadings(figures[a], false);
        const auto codesA = figureCodes(figures[a]);
        for (std::size_t b = a + 1; b < figures.size(); ++b) {
            const auto codesB = figureCodes(figures[b]);
            const auto firstSigned = *allReadings(figures[b], true).begin();
            const auto firstPlain = *allReadings(figures[b], false).begin();
            const bool sameFigure = readingsSigned.count(firstSigned) > 0;
            const bool sameShape = readingsPlain.count(firstPlain) > 0;
            EXPECT_EQ(codesA->design == codesB->design, sameFigure);
            EXPECT_EQ(codesA->shape == codesB->shape, sameShape);
            (sameFigure ? sameDesign : differentDesign)++;
        }
    }
    // Both outcomes occur, so the comparison above decided something.
    EXPECT_GT(sameDesign, 0);
    EXPECT_GT(differentDesign, 0);
}

TEST(DesignCode, DecodeRefusesTextsThatAreNoCode) {
    const char* badDesigns[] = {
        "", "d1", "d2:-1+1", "s1:1.1", "d1:-1+1x", "d1:+1-1", "d1:-1+2", "d1:-1-1",
        "d1:-01+01", "d1:-1+1-2+2+", "d1:--1+1", "d1:-2+2", "d1:-1+1+2-2-3+3+9999999999999",
    };
    for (const char* text : badDesigns) EXPECT_FALSE(decodeDesign(text).has_value()) << text;
    const char* badShapes[] = {"", "s1:1", "s1:1.1.", "s1:.1.1", "s1:2.2", "s1:1.2.1.2.", "s1:1..1", "d1:-1+1"};
    for (const char* text : badShapes) EXPECT_FALSE(decodeShape(text).has_value()) << text;
    EXPECT_EQ(decodeDesign("d1:"), std::vector<int>{});
    EXPECT_EQ(decodeShape("s1:1.1"), (std::vector<int>{1, 1}));
}

TEST(DesignCode, TextGrowsLinearly) {
    Rng r(3);
    const auto seq = randomSequence(r, 200);
    const auto codes = figureCodes(seq);
    ASSERT_TRUE(codes.has_value());
    // At most a sign and three digits a term (a separator and three digits).
    EXPECT_LE(codes->design.size(), 3 + 4 * seq.size());
    EXPECT_LE(codes->shape.size(), 3 + 4 * seq.size());
}

}  // namespace
}  // namespace cw
