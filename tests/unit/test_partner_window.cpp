// The Rule 2 search finds a term's partner through a table of partner
// positions; it must agree with scanning the three windows one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/plain_model.h"

namespace cw {
namespace {

// Valid sequences of every shape: partner pairs inserted at random places,
// then random signs and a random rotation.
std::vector<int> randomSequence(std::mt19937& rng, int crossings) {
    std::vector<int> terms;
    for (int label = 1; label <= crossings; ++label) {
        const auto at = static_cast<std::ptrdiff_t>(rng() % (terms.size() + 1));
        terms.insert(terms.begin() + at, {label, -label});
        // Moving the later term by an even number of places keeps every
        // gap even and mixes the shapes.
        if (rng() % 2 == 0 && terms.size() > 4) {
            const auto p = static_cast<std::size_t>(at + 1);
            const int t = terms[p];
            terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(p));
            std::size_t q = (p + 2 * (rng() % (terms.size() / 2))) % (terms.size() + 1);
            if (q % 2 != p % 2) q = (q + 1) % (terms.size() + 1);
            terms.insert(terms.begin() + static_cast<std::ptrdiff_t>(q), t);
        }
    }
    std::vector<int> flip(static_cast<std::size_t>(crossings) + 1);
    for (int& f : flip) f = rng() % 2 ? -1 : 1;
    for (int& t : terms) t *= flip[static_cast<std::size_t>(std::abs(t))];
    std::rotate(terms.begin(), terms.begin() + static_cast<std::ptrdiff_t>(rng() % terms.size()), terms.end());
    return terms;
}

void load(FigureState& st, const std::vector<int>& terms) {
    st.CSlen = static_cast<int>(terms.size());
    st.LastIdx = st.CSlen - 1;
    for (std::size_t p = 0; p < terms.size(); ++p) st.Terms[p] = terms[p];
    int most = 0;
    for (int t : terms) most = std::max(most, std::abs(t));
    st.MaxLabel = most;
}

// The windows scanned one after the other, upwards from their first value.
int scannedWindow(const FigureState& st, int i, int d, int& j) {
    const int n = st.CSlen;
    const int t = st.Terms[static_cast<std::size_t>(i % n)];
    const int lo[3] = {i + d + 1, i + 2 * d + 1, i + n - d};
    const int hi[3] = {i + 2 * d, i + n - d - 1, i + n - 1};
    for (int w = 0; w < 3; ++w)
        for (j = lo[w]; j <= hi[w]; ++j)
            if (st.Terms[static_cast<std::size_t>(j % n)] == -t) return w + 1;
    return 0;
}

TEST(PartnerWindow, AgreesWithScanningTheWindows) {
    std::mt19937 rng(20261217);
    for (int round = 0; round < 300; ++round) {
        FigureState st;
        load(st, randomSequence(rng, 2 + static_cast<int>(rng() % 60)));
        BuildPartnerTable(st);
        for (int d = 1; 2 * d + 4 <= st.CSlen || (d == 1 && st.CSlen >= 4); ++d) {
            st.incr = d;
            for (int i = 0; i < st.CSlen; ++i) {
                st.I = i;
                int j = 0;
                const int expected = scannedWindow(st, i, d, j);
                const int got = FindPartnerWindow(st);
                ASSERT_EQ(got, expected) << "n " << st.CSlen << " incr " << d << " I " << i;
                if (expected != 0) {
                    ASSERT_EQ(st.J, j) << "n " << st.CSlen << " incr " << d << " I " << i;
                }
            }
        }
    }
}

TEST(PartnerWindow, TableStaysTrueThroughTheMovesOfAPass) {
    std::mt19937 rng(7);
    PlainModel win;
    int moved = 0;
    for (int round = 0; round < 400; ++round) {
        FigureState st;
        load(st, randomSequence(rng, 6 + static_cast<int>(rng() % 40)));
        for (int d = 2; 2 * d + 4 <= st.CSlen; ++d) {
            st.incr = d;
            const int before = st.MaxLabel;
            Rule2Search(st, win);
            moved += st.MaxLabel > before;
            const auto kept = st.PartnerPos;
            BuildPartnerTable(st);
            for (int p = 0; p < st.CSlen; ++p)
                ASSERT_EQ(kept[static_cast<std::size_t>(p)], st.PartnerPos[static_cast<std::size_t>(p)]) << p;
        }
    }
    EXPECT_GT(moved, 0) << "no pass applied a Move 3, so the table updates went untested";
}

}  // namespace
}  // namespace cw
