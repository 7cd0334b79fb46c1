// Look-alikes: the input's checks, hand-checkable counts, and the engine
// against deciding every weave on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/knot_determinant.h"
#include "core/lookalikes.h"
#include "core/plain_model.h"
#include "core/weave_suggest.h"
#include "tests/lookalikes/marked.h"
#include "tests/lookalikes/prepared.h"
#include "ui/catalogue.h"

namespace cw {
namespace {

TEST(Lookalikes, RefusesBadInput) {
    struct Row {
        const char* text;
        const char* reason;  // a part of the message
    };
    const Row rows[] = {
        {"?1 2 3 -1 -2 -3", "Crossing 1 is marked ? at one place only"},
        {"?1 -2 3 1 2 -3", "Crossing 1 is marked ? at one place only"},
        {"1 -2 x -1 2", "Not a term: \"x\""},
        {"?0 ?0", "Not a term"},
        {"", "No sequence"},
        {"?1 ?2 ?1", "Crossing 2 is marked ? at one place only"},
    };
    for (const Row& row : rows) {
        auto p = prepareLookalikes(row.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(p)) << row.text;
        EXPECT_NE(std::get<std::string>(p).find(row.reason), std::string::npos)
            << row.text << ": " << std::get<std::string>(p);
    }
    // What Check Input refuses once the ? are written over then under: the
    // refusal is its own message, not a made-up one.
    for (const char* text : {"?1 ?2 ?1 ?2 3 3", "?1 ?2 ?2 3 ?1 -3 4"}) {
        auto p = prepareLookalikes(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(p)) << text;
        EXPECT_FALSE(std::get<std::string>(p).empty());
    }
    // 25 unknowns are too many, 24 are not.
    auto twist = [](int n) {
        std::string s;
        for (int i = 0; i < 2 * n; ++i) s += "?" + std::to_string(i % n + 1) + " ";
        return s;
    };
    auto many = prepareLookalikes(twist(25));
    ASSERT_TRUE(std::holds_alternative<std::string>(many));
    EXPECT_NE(std::get<std::string>(many).find("at most 24"), std::string::npos);
    EXPECT_TRUE(std::holds_alternative<LookalikeProblem>(prepareLookalikes(twist(23))));
}

TEST(Lookalikes, HandCheckedCounts) {
    struct Row {
        const char* name;
        const char* text;
        std::uint64_t weaves, unknots, knotted;
    };
    const Row rows[] = {
        // The two alternating weaves are the trefoil and its mirror.
        {"trefoil drawing", "?1 ?2 ?3 ?1 ?2 ?3", 8, 6, 2},
        // The clasp (1, 2... as drawn) unclasped: 8 unknots; clasped (2 ways):
        // the twist cancels (2 ways, unknot) or not (figure-eight, trefoil).
        {"figure-eight drawing", "?1 ?2 ?3 ?1 ?4 ?3 ?2 ?4", 16, 12, 4},
        // Only one crossing unknown: over gives the trefoil, under an unknot.
        {"one crossing of the trefoil", "?1 -2 3 ?1 2 -3", 2, 1, 1},
        // A kink's weave never matters.
        {"kink and trefoil", "?4 ?4 1 -2 3 -1 2 -3", 2, 0, 2},
        {"a loop with two kinks", "?1 ?1 ?2 ?2", 4, 4, 0},
        {"no unknown crossing", "1 -2 3 -1 2 -3", 1, 0, 1},
    };
    for (const Row& row : rows) {
        const LookalikeProblem pr = prepared(row.text);
        const LookalikeResult r = solveLookalikes(pr);
        const auto& s = r.summary;
        EXPECT_EQ(s.weaves, row.weaves) << row.name;
        EXPECT_EQ(s.unknots, row.unknots) << row.name;
        EXPECT_EQ(s.knotted.count("unnamed") ? s.knotted.at("unnamed") : 0, row.knotted) << row.name;
        EXPECT_EQ(s.undecided, 0u) << row.name;
        EXPECT_EQ(r.lookalikes.size(), row.unknots) << row.name;
        EXPECT_FALSE(s.cancelled);
        for (std::uint64_t bits : r.lookalikes)
            EXPECT_FALSE(determinantProvesKnotted(pr.weaveTerms(bits))) << row.name;
    }
    // The trefoil's look-alikes are the six weaves that are not alternating.
    const LookalikeProblem tre = prepared("?1 ?2 ?3 ?1 ?2 ?3");
    std::set<std::string> texts;
    for (std::uint64_t b : solveLookalikes(tre).lookalikes) texts.insert(lookalikeText(tre.weaveTerms(b)));
    EXPECT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts.count("1 -2 3 -1 2 -3"), 0u);
    EXPECT_EQ(texts.count("-1 2 -3 1 -2 3"), 0u);
    EXPECT_EQ(texts.count("1 2 3 -1 -2 -3"), 1u);
}

// Each weave on its own: Check Input, Analyse Sequence, the determinant.
enum class Alone { Unknot, Knot, Open };
Alone decideAlone(const std::vector<int>& terms) {
    PlainModel win;
    FigureState st;
    win.setText(Control::Inputpanel, lookalikeText(terms));
    Button1Click(st, win);
    if (WeaveChangeUnravels(st, {})) return Alone::Unknot;
    return determinantProvesKnotted(terms) ? Alone::Knot : Alone::Open;
}

TEST(Lookalikes, EngineAgreesWithEachWeaveDecidedAlone) {
    // A few crossings of several samples, up to 8 unknown.
    struct Row {
        std::size_t sample;
        std::set<int> unknown;
    };
    const Row rows[] = {
        {0, {1, 2, 3, 4, 5}}, {2, {1, 3, 5, 7, 9, 11}}, {1, {2, 4, 6, 8, 10, 12, 14, 16}},
        {7, {1, 5, 9, 13, 17, 21, 25}}, {4, {1, 2}},
    };
    for (const Row& row : rows) {
        const auto text = marked(kSampleCatalogue[row.sample].sequence, row.unknown);
        const LookalikeProblem pr = prepared(text);
        ASSERT_EQ(pr.unknownCount(), static_cast<int>(row.unknown.size())) << text;
        std::atomic<int> calls{0};
        LookalikeOptions options;
        options.chunk = 7;  // several tasks, one partly filled
        options.parallelFor = [&](std::size_t count, const std::function<void(std::size_t)>& task) {
            for (std::size_t i = count; i-- > 0;) task(i);  // any order
            calls = static_cast<int>(count);
        };
        const LookalikeResult r = solveLookalikes(pr, options);
        EXPECT_EQ(r.summary.done, pr.weaveCount());
        const std::set<std::uint64_t> found(r.lookalikes.begin(), r.lookalikes.end());
        std::uint64_t aloneUnknots = 0, aloneKnots = 0;
        for (std::uint64_t bits = 0; bits < pr.weaveCount(); ++bits) {
            const Alone a = decideAlone(pr.weaveTerms(bits));
            if (a == Alone::Unknot) {
                ++aloneUnknots;
                EXPECT_TRUE(found.count(bits)) << text << " weave " << bits;
            }
            if (a == Alone::Knot) {
                ++aloneKnots;
                EXPECT_FALSE(found.count(bits)) << text << " weave " << bits;
            }
        }
        EXPECT_GE(r.summary.unknots, aloneUnknots) << text;
        EXPECT_EQ(r.summary.unknots + r.summary.undecided + [&] {
            std::uint64_t k = 0;
            for (const auto& [name, n] : r.summary.knotted) k += n;
            return k;
        }(), pr.weaveCount()) << text;
        EXPECT_GT(calls.load(), 0);
    }
}

TEST(Lookalikes, MirrorHalvesAndCancel) {
    const LookalikeProblem pr = prepared("?1 ?2 ?3 ?4 ?5 ?1 ?2 ?3 ?4 ?5");
    EXPECT_TRUE(pr.mirrorHalves());
    EXPECT_EQ(pr.coreWeaves(), 16u);
    const LookalikeResult r = solveLookalikes(pr);
    // The (2,5) twist: p crossings one way and 5 - p the other give the
    // (2, |2p - 5|) torus knot: unknots for p = 2, 3 (20 weaves), trefoils for
    // p = 1, 4 (10), 5_1 for p = 0, 5 (2).
    EXPECT_EQ(r.summary.weaves, 32u);
    EXPECT_EQ(r.summary.unknots, 20u);
    EXPECT_EQ(r.summary.knotted.at("unnamed"), 12u);

    std::atomic<bool> cancel{true};
    LookalikeOptions options;
    options.cancel = &cancel;
    const LookalikeResult c = solveLookalikes(pr, options);
    EXPECT_TRUE(c.summary.cancelled);
    EXPECT_LT(c.summary.done, c.summary.weaves);
}

// Naming on several workers at once, each with a verdict of its own, gives
// what one verdict gives, on random choices of unknown crossings.
TEST(Lookalikes, VerdictsOnSeveralWorkersAgreeWithOne) {
    // A stand-in verdict that depends on the diagram alone.
    auto fake = [](const std::vector<int>& terms) {
        long sum = 0;
        for (std::size_t i = 0; i < terms.size(); ++i) sum += static_cast<long>(i + 1) * (terms[i] > 0 ? 1 : 2);
        if (sum % 3 == 0) return WeaveVerdict{WeaveVerdict::Unknot, ""};
        if (sum % 3 == 1) return WeaveVerdict{WeaveVerdict::Knotted, "k" + std::to_string(terms.size() / 2)};
        return WeaveVerdict{WeaveVerdict::Undecided, ""};
    };
    auto threads = [](std::size_t count, const std::function<void(std::size_t)>& task) {
        std::atomic<std::size_t> next{0};
        std::vector<std::jthread> workers;
        for (int t = 0; t < 3; ++t)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < count; i = next++) task(i);
            });
    };
    std::mt19937 rng(20240611);
    int compared = 0;
    for (int round = 0; round < 12; ++round) {
        const std::size_t sample = rng() % 12;
        const auto terms = [&] {
            std::vector<int> t;
            std::string s(kSampleCatalogue[sample].sequence);
            char* p = s.data();
            char* end = nullptr;
            for (long v = std::strtol(p, &end, 10); end != p; p = end, v = std::strtol(p, &end, 10))
                t.push_back(static_cast<int>(v));
            return t;
        }();
        if (terms.empty()) continue;
        std::set<int> unknown;
        const int k = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < k; ++i) unknown.insert(std::abs(terms[rng() % terms.size()]));
        const std::string text = marked(kSampleCatalogue[sample].sequence, unknown);
        const LookalikeProblem pr = prepared(text);

        LookalikeOptions one;
        one.verdict = fake;
        one.chunk = 5;
        const LookalikeResult a = solveLookalikes(pr, one);

        LookalikeOptions many;
        many.parallelFor = threads;
        many.chunk = 5;
        many.verdictWorkers = 3;
        std::atomic<int> made{0};
        many.verdictFactory = [&]() -> WeaveVerdictFn {
            ++made;
            const auto self = std::this_thread::get_id();
            return [&, self](const std::vector<int>& t) {
                EXPECT_EQ(std::this_thread::get_id(), self);  // used on the thread that made it
                return fake(t);
            };
        };
        const LookalikeResult b = solveLookalikes(pr, many);
        EXPECT_EQ(a.lookalikes, b.lookalikes) << text;
        EXPECT_EQ(a.summary.unknots, b.summary.unknots) << text;
        EXPECT_EQ(a.summary.knotted, b.summary.knotted) << text;
        EXPECT_EQ(a.summary.undecided, b.summary.undecided) << text;
        EXPECT_EQ(a.summary.verdictCalls, b.summary.verdictCalls) << text;
        EXPECT_EQ(b.summary.diagramsNamed, b.summary.diagramsToName) << text;
        EXPECT_LE(made.load(), 3) << text;
        if (b.summary.verdictCalls > 0) {
            EXPECT_GE(made.load(), 1) << text;
        }
        ++compared;
    }
    EXPECT_GT(compared, 6);
}

}  // namespace
}  // namespace cw
