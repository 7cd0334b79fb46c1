// The candidate index of the Rule 2 search counts, for every distance, the
// positions a pass would test; counted here by scanning the windows one by
// one and reading the terms, on the figure as checked and after every pass
// of long analyses (thousands of Move 3s and cancellations between them).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/analysis/candidate_index.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "tools/corpus/corpus.h"

namespace cw {
namespace {

// Whether the pass at distance d would test position i, from the terms
// alone: the term incr ahead has its sign, its partner stands in a window
// (found by scanning them in order) and the partner of the term incr ahead
// stands incr from it on a side that window is tested on.
bool testedByScanning(const FigureState& st, int i, int d) {
    const int n = st.CSlen;
    const auto term = [&](int x) { return st.Terms[static_cast<std::size_t>(((x % n) + n) % n)]; };
    if (static_cast<long long>(term(i)) * term(i + d) <= 0) return false;
    const int lo[3] = {i + d + 1, i + 2 * d + 1, i + n - d};
    const int hi[3] = {i + 2 * d, i + n - d - 1, i + n - 1};
    for (int w = 0; w < 3; ++w) {
        for (int j = lo[w]; j <= hi[w]; ++j) {
            if (term(j) != -term(i)) continue;
            const bool right = w < 2 && term(j + d) == -term(i + d);
            const bool left = w > 0 && term(j - d) == -term(i + d);
            return right || left;
        }
    }
    return false;
}

// Whether the term at i has the sign of the term d ahead, whose partner
// stands d after or before the partner of the term at i (read from the
// terms).
bool sharesAList(const FigureState& st, int i, int d) {
    const int n = st.CSlen;
    const auto term = [&](int x) { return st.Terms[static_cast<std::size_t>(((x % n) + n) % n)]; };
    const auto partner = [&](int x) {
        for (int y = 0; y < n; ++y)
            if (term(y) == -term(x)) return y;
        return -1;
    };
    if (static_cast<long long>(term(i)) * term(i + d) <= 0) return false;
    const int apart = ((partner(i + d) - partner(i)) % n + n) % n;
    return apart == d || apart == n - d;
}

// Every distance a pass uses: the count equals the positions tested, and
// the positions read from the lists, one after the other, are those that
// share one with the position d ahead.
void expectCountsTrue(const FigureState& st, const std::string& where) {
    ASSERT_TRUE(detail::indexHolds(st)) << where;
    // The keys made without the index are the index's.
    std::array<std::int16_t, kTermSlots> offsetKeys{}, sumKeys{};
    FigureState table = st;
    std::copy_n(st.IndexPartner.begin(), st.CSlen, table.PartnerPos.begin());
    detail::listKeys(table, offsetKeys.data(), sumKeys.data());
    for (int p = 0; p < st.CSlen; ++p) {
        ASSERT_EQ(offsetKeys[static_cast<std::size_t>(p)], st.IndexOffsetKey[static_cast<std::size_t>(p)]) << where;
        ASSERT_EQ(sumKeys[static_cast<std::size_t>(p)], st.IndexSumKey[static_cast<std::size_t>(p)]) << where;
    }
    for (int d = 2; 2 * d + 4 <= st.CSlen; ++d) {
        int tested = 0;
        std::vector<int> sharing;
        for (int i = 0; i < st.CSlen; ++i) {
            tested += testedByScanning(st, i, d);
            if (sharesAList(st, i, d)) sharing.push_back(i);
        }
        ASSERT_EQ(st.IndexCount[static_cast<std::size_t>(d)], tested) << where << " incr " << d;
        std::vector<int> read;
        for (int i = detail::nextOnOneList(st, 0, st.LastIdx, d); i <= st.LastIdx;
             i = detail::nextOnOneList(st, i + 1, st.LastIdx, d))
            read.push_back(i);
        ASSERT_EQ(read, sharing) << where << " incr " << d;
    }
}

FigureState checked(const std::vector<int>& terms) {
    PlainModel win;
    FigureState st;
    st.TraceMode = "no";
    win.setText(Control::Inputpanel, corpus::text(terms));
    Button1Click(st, win);
    return st;
}

// Random valid sequences, scrambled unknots and knots: the index made on
// the checked figure.
TEST(CandidateIndex, CountsThePositionsAPassTests) {
    std::mt19937 rng(314);
    for (int k = 0; k < 60; ++k) {
        corpus::ScrambleOptions options;
        options.crossings = 4 + static_cast<int>(rng() % 120);
        const std::vector<int> start = k % 3 == 0 ? corpus::torusKnot(3 + 2 * (k % 4)) : std::vector<int>{};
        FigureState st = checked(corpus::scramble(start, options, static_cast<std::uint32_t>(rng())));
        ASSERT_GT(st.CSlen, 0);
        BuildPartnerTable(st);
        detail::buildIndex(st);
        expectCountsTrue(st, "figure " + std::to_string(k));
        if (HasFailure()) return;
    }
}

// The passes of an analysis, in the driver's order, with the index checked
// after every Rule 2 pass that left it in place (Move 3s keep it; a
// cancellation leaves it to be made again).
TEST(CandidateIndex, StaysTrueThroughTheMovesOfLongAnalyses) {
    const std::vector<std::string> figures = {
        // A chain of Move 3s that only the attempt limit ends, and the same
        // with blocks around it.
        "3 -16 -6 -10 1 6 11 8 -7 14 10 4 -14 -5 -2 13 -13 -3 -8 -9 -4 -1 5 -11 9 7 -12 2 15 12 16 -15",
        "-14 13 -13 14 -9 12 -1 -16 -11 -10 -3 1 -4 3 -7 -5 -12 -15 5 -2 6 -8 10 -6 16 4 15 7 8 11 2 9 "
        "17 -18 19 -17 18 -19 20 -21 22 -20 21 -22 23 -24 25 -26 27 -23 24 -25 26 -27",
        "1 2 3 -1 4 -5 -2 -4 5 -3",
    };
    int checks = 0;
    for (const std::string& text : figures) {
        PlainModel win;
        FigureState st;
        st.TraceMode = "no";
        win.setText(Control::Inputpanel, text);
        Button1Click(st, win);
        ASSERT_GT(st.CSlen, 0) << text;
        st.Move3Limit = 300;
        for (int round = 0; round < 400 && st.CSlen > 0 && st.LimitReached == 0 && st.RepeatSeen == 0; ++round) {
            const std::int32_t max = st.MaxLabel;
            st.incr = 1;
            Rule2Search(st, win);
            if (st.CSlen == 0) break;
            st.incr = 1;
            Rule1Search(st, win);
            if (st.CSlen == 0) break;
            for (st.incr = 2; 2 * st.incr <= st.CSlen - 4 && st.MaxLabel == max; ++st.incr) {
                Rule2Search(st, win);
                if (detail::indexHolds(st)) {
                    expectCountsTrue(st, text + " round " + std::to_string(round));
                    ++checks;
                }
                if (HasFailure()) return;
            }
            for (st.incr = 3; st.incr <= st.CSlen - 3 && st.MaxLabel == max; st.incr += 2) Rule1Search(st, win);
            if (st.MaxLabel == max) break;
        }
    }
    EXPECT_GT(checks, 300);
}

}  // namespace
}  // namespace cw
