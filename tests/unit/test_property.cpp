// Random valid sequences, random weave changes and repeated analyses: every
// analysis ends within the Move 3 limit and leaves a valid state.
//
// The generator only makes valid sequences, and Check Input itself confirms
// each one. Everything is driven from one fixed seed, so a failure repeats;
// the failing text is printed with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/invariants.h"
#include "core/plain_model.h"
#include "ui/lom01.h"

namespace cw {
namespace {

// Small helpers over a 64-bit Mersenne Twister; the draws are written out by
// hand so that the series does not depend on the standard library's
// distributions.
struct Rng {
    std::mt19937_64 gen;
    explicit Rng(std::uint64_t seed) : gen(seed) {}
    int below(int n) { return static_cast<int>(gen() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

// Any valid sequence of n terms (n even): the two occurrences of a label
// must stand an even number of terms apart, that is at positions of
// opposite parity, so every even position is matched with a random odd one.
std::vector<int> anyValid(Rng& r, int n, int maxLabel) {
    std::vector<int> odd;
    for (int p = 1; p < n; p += 2) odd.push_back(p);
    for (int k = static_cast<int>(odd.size()) - 1; k > 0; --k) std::swap(odd[static_cast<std::size_t>(k)], odd[static_cast<std::size_t>(r.below(k + 1))]);
    // Distinct labels from 1..maxLabel (maxLabel >= n / 2).
    std::vector<int> labels(static_cast<std::size_t>(maxLabel));
    for (int l = 0; l < maxLabel; ++l) labels[static_cast<std::size_t>(l)] = l + 1;
    for (int k = 0; k < n / 2; ++k) std::swap(labels[static_cast<std::size_t>(k)], labels[static_cast<std::size_t>(k + r.below(maxLabel - k))]);
    std::vector<int> seq(static_cast<std::size_t>(n));
    for (int k = 0; k < n / 2; ++k) {
        const int sign = r.chance(50) ? 1 : -1;
        const int label = labels[static_cast<std::size_t>(k)];
        seq[static_cast<std::size_t>(2 * k)] = sign * label;
        seq[static_cast<std::size_t>(odd[static_cast<std::size_t>(k)])] = -sign * label;
    }
    return seq;
}

// A sequence grown by the reverse of the cancelling moves: a crossing whose
// terms stand side by side (a -a), or two crossings passed together over
// and then under (a b ... -b -a, in either order), put in where an even
// number of terms separates the two places. These mostly unravel.
std::vector<int> grown(Rng& r, int n) {
    std::vector<int> seq;
    int next = 1;
    while (static_cast<int>(seq.size()) < n) {
        const int size = static_cast<int>(seq.size());
        const int a = next++;
        const int sa = r.chance(50) ? 1 : -1;
        if (size + 4 > n || r.chance(30)) {
            const auto at = seq.begin() + r.below(size + 1);
            seq.insert(at, {sa * a, -sa * a});
            continue;
        }
        const int b = next++;
        const int x = r.below(size + 1);
        // a b ... -b -a needs an even number of terms between the two
        // places, a b ... -a -b an odd number.
        const bool nested = size == x || r.chance(50);
        const int y = nested ? x + 2 * r.below((size - x) / 2 + 1) : x + 1 + 2 * r.below((size - x - 1) / 2 + 1);
        const std::vector<int> first = {sa * a, sa * b};
        const std::vector<int> second = nested ? std::vector<int>{-sa * b, -sa * a} : std::vector<int>{-sa * a, -sa * b};
        seq.insert(seq.begin() + y, second.begin(), second.end());
        seq.insert(seq.begin() + x, first.begin(), first.end());
    }
    return seq;
}

// The sequence as a user might type it: extra spaces, some leading zeros.
std::string typed(Rng& r, const std::vector<int>& seq) {
    std::string s(static_cast<std::size_t>(r.below(3)), ' ');
    for (int t : seq) {
        if (t < 0) s += '-';
        const int a = t < 0 ? -t : t;
        if (a < 100 && r.chance(5)) s += '0';
        s += std::to_string(a);
        s.append(static_cast<std::size_t>(1 + (r.chance(10) ? r.below(3) : 0)), ' ');
    }
    if (r.chance(50)) s.pop_back();
    return s;
}

std::string normalised(const std::vector<int>& seq) {
    std::string s;
    for (int t : seq) s += std::to_string(t) + " ";
    return s;
}

std::vector<int> stored(const FigureState& st) {
    return {st.Terms.begin(), st.Terms.begin() + st.CSlen};
}

// The crossings of the design still in the sequence and not yet reversed.
std::vector<int> reversible(const FigureState& st) {
    std::vector<int> out;
    for (int p = 0; p < st.CSlen; ++p) {
        const int t = st.Terms[static_cast<std::size_t>(p)];
        if (t <= 0 || t > st.DesignMaxLabel) continue;
        if (std::find(st.WeaveDone.begin(), st.WeaveDone.begin() + st.WeaveDoneCount, t) != st.WeaveDone.begin() + st.WeaveDoneCount) continue;
        out.push_back(t);
    }
    return out;
}

class Property : public ::testing::Test {
protected:
    PlainModel win;
    TLOM01 app{win};
    FigureState& st() { return app.state(); }
    void SetUp() override { app.FormCreate(); }

    // One analysis; checks that it ended within the limit and left a valid,
    // consistent state.
    void analyse(const std::string& ctx) {
        const int lenBefore = st().CSlen;
        const int maxBefore = st().MaxLabel;
        app.Button2Click();
        ASSERT_EQ(CheckInvariants(st(), win), "") << ctx;
        EXPECT_LE(st().Move3Attempts, st().Move3Limit) << ctx;
        if (st().LimitReached == 1) {
            EXPECT_EQ(st().Move3Attempts, st().Move3Limit) << ctx;
        }
        EXPECT_LE(st().CSlen, lenBefore) << ctx;
        EXPECT_EQ((st().MaxLabel - maxBefore) % 2, 0) << ctx << ": each Move 3 takes two labels";
        EXPECT_GE(st().MaxLabel, maxBefore) << ctx;
        if (st().CSlen == 0) {
            EXPECT_EQ(win.text(Control::Label8), kUnravelsMessage) << ctx;
            EXPECT_EQ(win.label8Color(), kBlue) << ctx;
        } else {
            EXPECT_EQ(win.text(Control::Label8), kTryWeaveMessage) << ctx;
            EXPECT_EQ(win.label8Color(), kRed) << ctx;
        }
    }

    // A random weave change of up to five crossings that are still in the
    // sequence; checks that exactly their terms changed sign.
    void weave(Rng& r, const std::string& ctx) {
        std::vector<int> options = reversible(st());
        if (options.empty()) return;
        const std::vector<int> before = stored(st());
        std::vector<int> chosen;
        const int count = 1 + r.below(std::min<int>(5, static_cast<int>(options.size())));
        for (int k = 0; k < count; ++k) {
            const int pick = r.below(static_cast<int>(options.size()));
            chosen.push_back(options[static_cast<std::size_t>(pick)]);
            options.erase(options.begin() + pick);
        }
        std::string entry;
        for (int c : chosen) entry += " " + std::to_string(c);
        win.setText(Control::Edit2, entry);
        app.Button4Click();
        ASSERT_EQ(win.text(Control::Label8), "") << ctx << " weave" << entry;
        ASSERT_EQ(CheckInvariants(st(), win), "") << ctx << " weave" << entry;
        const std::vector<int> after = stored(st());
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t p = 0; p < after.size(); ++p) {
            const int a = before[p] < 0 ? -before[p] : before[p];
            const bool listed = std::find(chosen.begin(), chosen.end(), a) != chosen.end();
            EXPECT_EQ(after[p], listed ? -before[p] : before[p]) << ctx << " weave" << entry << " position " << p;
        }
    }
};

TEST_F(Property, RandomSequencesWeavesAndRepeatedAnalyses) {
    Rng r(20240611);
    for (int round = 0; round < 600; ++round) {
        // Sizes up to 400 terms, biased to smaller ones; some at the limit.
        int n = 2 * (1 + r.below(r.chance(20) ? 200 : 40));
        if (round % 50 == 0) n = 400;
        const bool wild = r.chance(50);
        const std::vector<int> seq = wild ? anyValid(r, n, r.chance(30) ? 999 : n / 2) : grown(r, n);
        const std::string text = typed(r, seq);
        const std::string ctx = "round " + std::to_string(round) + " input \"" + text + "\"";

        win.setText(Control::Inputpanel, text);
        app.Button1Click();
        ASSERT_EQ(win.text(Control::Label8), "") << ctx;
        ASSERT_EQ(st().CSlen, n) << ctx;
        ASSERT_EQ(win.text(Control::SeqMemo), normalised(seq)) << ctx;
        ASSERT_EQ(CheckInvariants(st(), win), "") << ctx;

        // Half the figures run with a small Move 3 limit, so that analyses
        // also end by reaching it.
        st().Move3Limit = r.chance(50) ? kDefaultMove3Limit : r.below(6);

        // Weave changes before, between and after analyses.
        if (r.chance(30)) weave(r, ctx);
        for (int a = 0; a < 3 && st().CSlen > 0; ++a) {
            analyse(ctx + " analysis " + std::to_string(a));
            if (::testing::Test::HasFatalFailure()) return;
            if (st().CSlen > 0 && r.chance(60)) weave(r, ctx);
            if (::testing::Test::HasFatalFailure()) return;
        }
        if (st().CSlen == 0) {
            // A further press has nothing to analyse.
            app.Button2Click();
            EXPECT_EQ(win.text(Control::Label8), kNoSequenceMessage) << ctx;
            EXPECT_EQ(CheckInvariants(st(), win), "") << ctx;
        }
    }
}

TEST_F(Property, AnalysisOfACheckedSequenceDoesNotDependOnHistory) {
    // The same text, checked and analysed twice with other figures in
    // between, gives the same sequence display and message both times.
    Rng r(77);
    for (int round = 0; round < 60; ++round) {
        const int n = 2 * (1 + r.below(60));
        const std::vector<int> seq = r.chance(50) ? anyValid(r, n, n / 2) : grown(r, n);
        const std::string text = normalised(seq);
        std::string firstMemo, firstMsg;
        for (int pass = 0; pass < 2; ++pass) {
            win.setText(Control::Inputpanel, text);
            app.Button1Click();
            app.Button2Click();
            ASSERT_EQ(CheckInvariants(st(), win), "") << text;
            if (pass == 0) {
                firstMemo = win.text(Control::SeqMemo);
                firstMsg = win.text(Control::Label8);
                // Something else in between, analysed and woven.
                win.setText(Control::Inputpanel, normalised(anyValid(r, 20, 10)));
                app.Button1Click();
                app.Button2Click();
            } else {
                EXPECT_EQ(win.text(Control::SeqMemo), firstMemo) << text;
                EXPECT_EQ(win.text(Control::Label8), firstMsg) << text;
            }
        }
    }
}

}  // namespace
}  // namespace cw
