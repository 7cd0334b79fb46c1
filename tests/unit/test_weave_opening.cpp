// Look-alikes with the analysis shared between weaves: the opening stages
// as the analysis makes them, and the whole tally against each weave
// decided on its own (decideRange), weave by weave.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/lookalikes.h"
#include "core/weave_opening.h"
#include "tests/lookalikes/marked.h"
#include "tests/lookalikes/prepared.h"
#include "ui/catalogue.h"

namespace cw {
namespace {

// The checked state of `text` (which must pass Check Input).
FigureState checkedState(const std::string& text) {
    const CheckResult check = checkInput(text);
    EXPECT_TRUE(check.ok()) << text;
    FigureState st;
    st.TraceMode = "no";
    storeChecked(st, check);
    return st;
}

// The first `k` labels of a sample, by first appearance.
std::set<int> firstLabels(std::string_view sequence, std::size_t k) {
    std::set<int> out;
    std::string s(sequence);
    char* p = s.data();
    char* end = nullptr;
    for (long v = std::strtol(p, &end, 10); end != p && out.size() < k; p = end, v = std::strtol(p, &end, 10))
        out.insert(static_cast<int>(std::labs(v)));
    return out;
}

struct Figure {
    std::size_t sample;
    std::set<int> unknown;
};

// Samples with some of their crossings unknown, at most 12.
std::vector<Figure> figures() {
    return {
        {0, {1, 2, 3, 4, 5}},
        {1, {2, 4, 6, 8, 10, 12, 14, 16, 1, 3, 5}},
        {2, {1, 3, 5, 7, 9, 11, 2, 4}},
        {3, firstLabels(kSampleCatalogue[3].sequence, 12)},
        {5, {1, 5, 9, 13, 17, 21, 25, 2, 6, 10}},
        {7, firstLabels(kSampleCatalogue[7].sequence, 12)},
        {11, firstLabels(kSampleCatalogue[11].sequence, 12)},
        {11, {3, 7, 11, 15, 19, 23, 27, 30, 1, 2}},
    };
}

// The opening of a weave, made by WeaveOpening on its reused state, leaves
// every field as the opening made on a fresh copy does (the label table
// aside, which every pass writes before it reads), and analysing the
// weave from a state between two stages ends where analysing it from the
// start ends.
TEST(WeaveOpening, LeavesWhatTheAnalysisLeaves) {
    for (const Figure& f : figures()) {
        const std::string text(kSampleCatalogue[f.sample].sequence);
        const FigureState core = checkedState(text);
        std::vector<int> pos1, pos2;
        for (int label : f.unknown) {
            std::vector<int> at;
            for (int p = 0; p < core.CSlen; ++p)
                if (std::abs(core.Terms[static_cast<std::size_t>(p)]) == label) at.push_back(p);
            ASSERT_EQ(at.size(), 2u) << text << " label " << label;
            pos1.push_back(at[0]);
            pos2.push_back(at[1]);
        }
        WeaveOpening opening(core, pos1, pos2);
        const std::uint64_t weaves = std::uint64_t{1} << pos1.size();
        int shrunk = 0;
        for (std::uint64_t w = 0; w < weaves; w += 1 + w % 5) {
            auto fresh = [&] {
                FigureState st = core;
                for (std::size_t j = 0; j < pos1.size(); ++j)
                    if ((w >> j) & 1) {
                        st.Terms[static_cast<std::size_t>(pos1[j])] *= -1;
                        st.Terms[static_cast<std::size_t>(pos2[j])] *= -1;
                    }
                return st;
            };
            FigureState byCopy = fresh();
            const bool emptied = openAnalysis(byCopy);
            EXPECT_EQ(opening.open(w), emptied) << text << " weave " << w;
            FigureState reused = opening.state();
            reused.LabelPos = byCopy.LabelPos;
            EXPECT_TRUE(reused == byCopy) << text << " weave " << w;

            // From the state after the first stage that cancelled something.
            FigureState whole = fresh();
            const AnalysisResult all = analyse(whole);
            opening.start(w);
            if (opening.stage() != WeaveOpening::Stage::Shrunk) continue;
            FigureState between = opening.state();
            const AnalysisResult rest = analyse(between);
            EXPECT_EQ(rest.remaining, all.remaining) << text << " weave " << w;
            EXPECT_EQ(rest.unravelled, all.unravelled) << text << " weave " << w;
            ++shrunk;
        }
        EXPECT_GT(shrunk, 0) << text;
    }
}

// Keys: the same state gives the same key, states the analysis would go on
// from differently give different ones.
TEST(WeaveOpening, KeysTellStatesApart) {
    const std::string text(kSampleCatalogue[11].sequence);
    const FigureState core = checkedState(text);
    WeaveOpening a(core, {}, {});
    WeaveOpening b(core, {}, {});
    a.start(0);
    b.start(0);
    const WeaveOpening::Stage sa = a.stage();
    b.stage();
    Digest128 ka, kb;
    ASSERT_TRUE(a.key(ka));
    ASSERT_TRUE(b.key(kb));
    EXPECT_EQ(ka, kb);
    // The same figure one stage on is another state.
    if (sa == WeaveOpening::Stage::Shrunk) {
        b.stage();
        ASSERT_TRUE(b.key(kb));
        EXPECT_NE(ka, kb);
    }
    EXPECT_NE(digest128("1 2 3"), digest128("1 2 4"));
    EXPECT_NE(digest128(std::string(9, 'a')), digest128(std::string(10, 'a')));
}

// A stand-in verdict that depends on the terms alone: the `salt`-th bit
// of a hash of the text says unknot or knot; with `nameByText` every knot
// is named by its text, so the tally tells which terms were asked about and
// for how many weaves.
WeaveVerdict standIn(const std::vector<int>& terms, int salt, bool nameByText) {
    const std::string text = lookalikeText(terms);
    const std::uint64_t h = std::hash<std::string>{}(text);
    if (((h >> salt) & 3) == 0) return {WeaveVerdict::Undecided, ""};
    if ((h >> salt) & 4) return {WeaveVerdict::Unknot, ""};
    return {WeaveVerdict::Knotted, nameByText ? text : std::string()};
}

// What each full weave comes to when every core weave is decided on its
// own and the verdict asked about the first weave that left each diagram.
struct Expected {
    std::set<std::uint64_t> unknots;  // full weaves
    std::map<std::string, std::uint64_t> knotted;
    std::uint64_t undecided = 0;
};

// Each core weave decided on its own: unravelled, or the diagram the moves
// left (its design code, and the terms and determinant of the first weave
// that left it).
struct Alone {
    std::vector<int> diagram;  // per core weave: -1 unravelled, else an index into `first`
    std::vector<RangeOutcome::Diagram> first;
};

Alone eachAlone(const LookalikeProblem& pr) {
    Alone out;
    std::map<std::string, int> index;
    for (std::uint64_t w = 0; w < pr.coreWeaves(); ++w) {
        const RangeOutcome r = decideRange(pr, w, w + 1);
        EXPECT_EQ(r.weave.size(), 1u);
        if (r.weave[0] == 0) {
            out.diagram.push_back(-1);
            continue;
        }
        const RangeOutcome::Diagram& d = r.diagrams[r.weave[0] - 1];
        const auto [it, fresh] = index.try_emplace(d.key, static_cast<int>(out.first.size()));
        if (fresh) out.first.push_back(d);
        out.diagram.push_back(it->second);
    }
    return out;
}

Expected weaveByWeave(const LookalikeProblem& pr, const Alone& alone, const WeaveVerdictFn& verdict) {
    Expected e;
    for (std::uint64_t w = 0; w < pr.coreWeaves(); ++w) {
        std::vector<std::uint64_t> full;
        pr.forEachFullWeave(w, [&](std::uint64_t b) { full.push_back(b); });
        const int d = alone.diagram[static_cast<std::size_t>(w)];
        if (d < 0) {
            e.unknots.insert(full.begin(), full.end());
            continue;
        }
        const RangeOutcome::Diagram& first = alone.first[static_cast<std::size_t>(d)];
        const WeaveVerdict v = verdict(first.terms);
        if (v.kind == WeaveVerdict::Knotted) {
            e.knotted[v.name.empty() ? "unnamed" : v.name] += full.size();
        } else if (first.determinantKnotted) {
            e.knotted["unnamed"] += full.size();
        } else if (v.kind == WeaveVerdict::Unknot) {
            e.unknots.insert(full.begin(), full.end());
        } else {
            e.undecided += full.size();
        }
    }
    return e;
}

TEST(WeaveOpening, SharedAnalysisAgreesWithEachWeaveAlone) {
    // Three threads taking the tasks from the last one back: the first
    // weave of a diagram is often met after others.
    auto threads = [](std::size_t count, const std::function<void(std::size_t)>& task) {
        std::atomic<std::size_t> next{0};
        std::vector<std::jthread> workers;
        for (int t = 0; t < 3; ++t)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < count; i = next++) task(count - 1 - i);
            });
    };
    int compared = 0;
    for (const Figure& f : figures()) {
        const std::string text = marked(kSampleCatalogue[f.sample].sequence, f.unknown);
        const LookalikeProblem pr = prepared(text);
        ASSERT_LE(pr.unknownCount(), 12) << text;
        const Alone each = eachAlone(pr);
        for (int salt : {0, 7, 19}) {
            for (bool nameByText : {false, true}) {
                const WeaveVerdictFn verdict = [salt, nameByText](const std::vector<int>& t) {
                    return standIn(t, salt, nameByText);
                };
                const Expected e = weaveByWeave(pr, each, verdict);

                LookalikeOptions shared;
                shared.verdict = verdict;
                shared.chunk = 37;  // many tasks, the last one partly filled
                shared.parallelFor = threads;
                const LookalikeResult r = solveLookalikes(pr, shared);

                LookalikeOptions alone = shared;
                alone.shareAnalysis = false;
                const LookalikeResult a = solveLookalikes(pr, alone);

                for (std::uint64_t b = 0; b < pr.weaveCount(); ++b)
                    ASSERT_EQ(r.lookalikeSet.contains(b), e.unknots.count(b) == 1)
                        << text << " weave " << b << " salt " << salt;
                EXPECT_EQ(r.lookalikes, std::vector<std::uint64_t>(e.unknots.begin(), e.unknots.end())) << text;
                EXPECT_EQ(r.summary.knotted, e.knotted) << text << " salt " << salt;
                EXPECT_EQ(r.summary.undecided, e.undecided) << text << " salt " << salt;
                EXPECT_EQ(r.summary.done, pr.weaveCount()) << text;
                // The same tally, step by step, as with each weave alone.
                EXPECT_EQ(r.lookalikes, a.lookalikes) << text;
                EXPECT_EQ(r.summary.knotted, a.summary.knotted) << text;
                EXPECT_EQ(r.summary.byMoves, a.summary.byMoves) << text;
                EXPECT_EQ(r.summary.byDeterminant, a.summary.byDeterminant) << text;
                EXPECT_EQ(r.summary.verdictCalls, a.summary.verdictCalls) << text;
                EXPECT_EQ(r.summary.diagramsToName, a.summary.diagramsToName) << text;
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, static_cast<int>(figures().size()) * 6);
}

// Cancelling part way leaves a tally of what was decided, as without sharing.
TEST(WeaveOpening, SharedAnalysisCancels) {
    const LookalikeProblem pr = prepared(marked(kSampleCatalogue[11].sequence, firstLabels(kSampleCatalogue[11].sequence, 10)));
    std::atomic<bool> cancel{false};
    LookalikeOptions options;
    options.cancel = &cancel;
    options.chunk = 64;
    int calls = 0;
    options.progress = [&](const LookalikeSummary&, const std::vector<std::uint64_t>&) {
        if (++calls == 3) cancel = true;
    };
    const LookalikeResult r = solveLookalikes(pr, options);
    EXPECT_TRUE(r.summary.cancelled);
    EXPECT_LT(r.summary.done, r.summary.weaves);
    EXPECT_GT(r.summary.done, 0u);
}

}  // namespace
}  // namespace cw
