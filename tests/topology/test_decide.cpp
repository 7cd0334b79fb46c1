// The verdict engine on the sample figures, weave changes, a hard unknot that
// the analysis cannot finish, sequences that cannot be drawn in the plane,
// malformed sequences, the naming of knots, and hard figures decided alike
// on an idle and on a loaded machine.
#include <gtest/gtest.h>

#include <link/examplelink.h>
#include <link/link.h>
#include <link/modellinkgraph.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "core/weave_change.h"
#include "core/diagram_faces.h"
#include "core/sequence.h"
#include "topology/census_keys.h"
#include "topology/decide.h"
#include "topology/handedness.h"
#include "topology/naming.h"
#include "tools/corpus/corpus.h"
#include "tests/topology/cpu_burners.h"
#include "tests/topology/large_knots.h"
#include "ui/catalogue.h"

namespace cw::topology {
namespace {

using namespace std::chrono_literals;
constexpr auto kBudget = 10000ms;

std::vector<int> parse(std::string_view text) {
    std::vector<int> out;
    std::istringstream in{std::string(text)};
    for (int t = 0; in >> t;) out.push_back(t);
    return out;
}

std::string text(const std::vector<int>& terms) {
    std::string out;
    for (int t : terms) out += std::to_string(t) + " ";
    return out;
}

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// Regina's moves keep a diagram planar and its knot type; these add
// crossings in pairs and shuffle them, up to at most `crossings` crossings.
regina::Link scramble(regina::Link link, std::size_t crossings, unsigned seed) {
    std::mt19937 rng(seed);
    while (link.size() + 2 <= crossings) {  // each added pair keeps the parity
        const std::size_t n = link.size();
        if (rng() % 3 == 0) {
            link.r3(link.crossing(rng() % n), static_cast<int>(rng() % 2));
            continue;
        }
        const regina::StrandRef a = link.crossing(rng() % n)->strand(static_cast<int>(rng() % 2));
        const regina::StrandRef b = link.crossing(rng() % n)->strand(static_cast<int>(rng() % 2));
        link.r2(a, static_cast<int>(rng() % 2), b, static_cast<int>(rng() % 2));
    }
    for (int i = 0; i < 10 * static_cast<int>(crossings); ++i)
        link.r3(link.crossing(rng() % link.size()), static_cast<int>(rng() % 2));
    return link;
}

std::vector<int> sequenceOf(const regina::Link& link) { return link.gaussData(); }

// What Check Input and Analyse Sequence make of a sequence: whether it was
// accepted, and the terms the analysis left (empty when it unravelled).
struct Analysis {
    bool accepted = false;
    std::string message;
    std::string left;
};
Analysis analyse(const std::vector<int>& terms, const std::string& weave = {}) {
    FigureState st;
    PlainModel win;
    win.setText(Control::Inputpanel, text(terms));
    Button1Click(st, win);
    Analysis a;
    a.accepted = win.text(Control::Label8).empty() && st.CSlen > 0;
    if (!a.accepted) {
        a.message = win.text(Control::Label8);
        return a;
    }
    if (!weave.empty()) {
        win.setText(Control::Edit2, weave);
        Button4Click(st, win);
    }
    Button2Click(st, win);
    a.message = win.text(Control::Label8);
    a.left = win.text(Control::SeqMemo);
    return a;
}

TEST(Decide, TheTwelveSamples) {
    struct Expected {
        int item;  // index into the catalogue
        Verdict::Kind kind;
        const char* name;
        int minCrossings;  // the knot's crossing number: the least that can be left
    };
    const Expected expected[] = {
        {0, Verdict::Knotted, "3_1", 3},  {1, Verdict::Knotted, "5_1", 5},  {2, Verdict::Unknot, "", 0},
        {3, Verdict::Knotted, "4_1", 4},  {4, Verdict::Unknot, "", 0},      {5, Verdict::Unknot, "", 0},
        {6, Verdict::Unknot, "", 0},      {7, Verdict::Unknot, "", 0},      {8, Verdict::Unknot, "", 0},
        {9, Verdict::Unknot, "", 0},      {10, Verdict::Unknot, "", 0},     {11, Verdict::Unknot, "", 0},
    };
    ASSERT_EQ(std::size(expected), kSampleCatalogue.size());
    for (const auto& e : expected) {
        const auto& sample = kSampleCatalogue[static_cast<std::size_t>(e.item)];
        SCOPED_TRACE(std::string(sample.name));
        const Verdict v = decide(parse(sample.sequence), kBudget);
        EXPECT_EQ(v.kind, e.kind) << v.method;
        EXPECT_EQ(v.name, e.name);
        EXPECT_GE(v.crossingsLeft, e.minCrossings);
        EXPECT_FALSE(v.method.empty());
    }
}

TEST(Decide, KnottedSamplesAreTheOnesTheMovesCannotUnravel) {
    for (const auto& sample : kSampleCatalogue) {
        SCOPED_TRACE(std::string(sample.name));
        const auto terms = parse(sample.sequence);
        const Analysis a = analyse(terms);
        ASSERT_TRUE(a.accepted) << a.message;
        if (decide(terms, kBudget).kind == Verdict::Knotted) {
            EXPECT_EQ(a.message, kTryWeaveMessage);
        }
    }
}

TEST(Decide, AWeaveChangeUnknotsTheTrefoilSample) {
    const auto terms = parse(kSampleCatalogue[0].sequence);
    std::vector<int> changed = terms;
    for (int& t : changed)
        if (t == 1 || t == -1) t = -t;
    // The weave change of the window does the same.
    const Analysis a = analyse(terms, "1");
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.message, kUnravelsMessage);

    const Verdict before = decide(terms, kBudget);
    const Verdict after = decide(changed, kBudget);
    EXPECT_EQ(before.kind, Verdict::Knotted);
    EXPECT_EQ(after.kind, Verdict::Unknot) << after.method;
    EXPECT_TRUE(after.name.empty());
}

TEST(Decide, MirrorImagesAndRelabellingKeepTheVerdictAndName) {
    for (int item : {0, 1, 3}) {
        const auto terms = parse(kSampleCatalogue[static_cast<std::size_t>(item)].sequence);
        const std::string name = decide(terms, kBudget).name;
        ASSERT_FALSE(name.empty());
        std::vector<int> mirror = terms, spread = terms, rotated = terms;
        for (int& t : mirror) t = -t;
        for (int& t : spread) t = t > 0 ? 1000 - t : -(1000 + t);  // labels 999, 998, ...
        std::rotate(rotated.begin(), rotated.begin() + 3, rotated.end());
        for (const auto& variant : {mirror, spread, rotated}) {
            SCOPED_TRACE(text(variant));
            const Verdict v = decide(variant, kBudget);
            EXPECT_EQ(v.kind, Verdict::Knotted);
            EXPECT_EQ(v.name, name);
        }
    }
}

TEST(Decide, HardUnknotThatTheAnalysisCannotFinishIsProved) {
    const regina::Link hard = scramble(regina::ExampleLink::gordian(), 200, 1);
    const auto terms = sequenceOf(hard);
    ASSERT_LE(terms.size(), 400u);

    // Check Input accepts it, the moves do not finish it ...
    const Analysis a = analyse(terms);
    ASSERT_TRUE(a.accepted) << a.message;
    EXPECT_EQ(a.message, kTryWeaveMessage);
    EXPECT_FALSE(a.left.empty());
    // ... nor does the greedy simplifier ...
    regina::Link greedy = hard;
    greedy.intelligentSimplify();
    EXPECT_GT(greedy.size(), 0u);

    // ... yet it is proved an unknot.
    const auto start = std::chrono::steady_clock::now();
    const Verdict v = decide(terms, kBudget);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(v.kind, Verdict::Unknot) << v.method;
    EXPECT_TRUE(contains(v.method, "knot group")) << v.method;
    EXPECT_GT(v.crossingsLeft, 0);
    EXPECT_TRUE(v.name.empty());
    EXPECT_LT(took, kBudget);
}

TEST(Decide, SameSequenceSameVerdictWhateverRanBefore) {
    // Regina's random choices change how far a diagram simplifies; the
    // verdict must not depend on what the process did before.
    const auto terms = sequenceOf(scramble(regina::ExampleLink::gordian(), 200, 2));
    const Verdict first = decide(terms, kBudget);
    (void)decide(sequenceOf(scramble(regina::ExampleLink::gordian(), 200, 4)), kBudget);
    const Verdict again = decide(terms, kBudget);
    EXPECT_EQ(first.kind, Verdict::Unknot) << first.method;
    EXPECT_EQ(again.kind, first.kind);
    EXPECT_EQ(again.crossingsLeft, first.crossingsLeft);
    EXPECT_EQ(again.method, first.method);
}

TEST(Decide, LargeKnottedDiagramBeyondTheJonesLimitIsProvedKnotted) {
    // A hard unknot tied together with a trefoil: the simplifier stays far
    // above the Jones limit, so the complement has to show it.
    regina::Link knot = regina::ExampleLink::gordian();
    knot.composeWith(regina::ExampleLink::trefoil());
    const auto terms = sequenceOf(scramble(knot, 200, 1));
    ASSERT_LE(terms.size(), 400u);
    const Verdict v = decide(terms, kBudget, DecideLimits{kJonesMaxCrossings, /*determinant=*/false});
    EXPECT_EQ(v.kind, Verdict::Knotted) << v.method;
    EXPECT_GT(v.crossingsLeft, kJonesMaxCrossings);
    EXPECT_TRUE(contains(v.method, "solid torus")) << v.method;
    EXPECT_TRUE(v.name.empty());
}

TEST(Decide, SpentBudgetGivesUndecided) {
    const auto terms = sequenceOf(scramble(regina::ExampleLink::gordian(), 200, 1));
    const Verdict v = decide(terms, 0ms);
    EXPECT_EQ(v.kind, Verdict::Undecided);
    EXPECT_TRUE(contains(v.method, "time limit")) << v.method;
}

TEST(Decide, SequencesThatCannotBeDrawnInThePlane) {
    // Accepted by Check Input (every gap even), yet no plane drawing exists.
    const auto terms = parse("1 -2 3 -4 5 -3 4 -1 2 -5");
    EXPECT_TRUE(analyse(terms).accepted);
    const Verdict v = decide(terms, kBudget);
    EXPECT_EQ(v.kind, Verdict::NotPlanar);
    EXPECT_FALSE(v.method.empty());
    EXPECT_EQ(v.crossingsLeft, -1);

    // An odd gap is a plane-drawing obstruction of its own.
    const Verdict odd = decide(parse("1 2 -1 -2"), kBudget);
    EXPECT_EQ(odd.kind, Verdict::NotPlanar);
    EXPECT_TRUE(contains(odd.method, "odd number")) << odd.method;
}

// The planarity test reads the faces of the diagram with the handedness
// Regina chose for each crossing; on random sequences (every gap even, so
// Check Input takes them) it agrees with the cells of Regina's own graph,
// and what Regina cannot build at all is not planar either.
TEST(Decide, FacesAgreeWithReginasCellsOnRandomSequences) {
    std::mt19937 rng(11);
    int planar = 0, notPlanar = 0;
    for (int round = 0; round < 3000; ++round) {
        const int n = 2 + static_cast<int>(rng() % 8);
        // Pair the 2n places so that every pair is an odd distance apart.
        std::vector<int> even, odd;
        for (int p = 0; p < 2 * n; ++p) (p % 2 ? odd : even).push_back(p);
        std::shuffle(odd.begin(), odd.end(), rng);
        std::vector<int> terms(static_cast<std::size_t>(2 * n));
        for (int c = 0; c < n; ++c) {
            const int sign = rng() % 2 ? 1 : -1;
            terms[static_cast<std::size_t>(even[static_cast<std::size_t>(c)])] = sign * (c + 1);
            terms[static_cast<std::size_t>(odd[static_cast<std::size_t>(c)])] = -sign * (c + 1);
        }
        const SequenceCheck checked = Sequence::check(terms);
        ASSERT_TRUE(checked.ok()) << checked.problem.message;
        const std::vector<int>& gauss = checked.sequence->gaussCode();
        regina::Link link;
        try {
            link = regina::Link::fromGauss(gauss.begin(), gauss.end());
        } catch (const regina::InvalidArgument&) {
            // Regina finds no handedness that makes it planar.
            ++notPlanar;
            if (notPlanar <= 50) {
                EXPECT_EQ(decide(terms, kBudget).kind, Verdict::NotPlanar);
            }
            continue;
        }
        const bool cells = regina::ModelLinkGraph(link).cells().isValid();
        const Handedness signs = handednessOf(link, *checked.sequence);
        ASSERT_TRUE(signs.error.empty()) << signs.error;
        EXPECT_EQ(diagramFaces(*checked.sequence, signs.sign).has_value(), cells) << ::testing::PrintToString(terms);
        (cells ? planar : notPlanar)++;
        if (!cells) {
            const Verdict v = decide(terms, kBudget);
            EXPECT_EQ(v.kind, Verdict::NotPlanar) << ::testing::PrintToString(terms);
        }
    }
    EXPECT_GT(planar, 100);
    EXPECT_GT(notPlanar, 100);
}

TEST(Decide, MalformedSequencesAreUndecidedWithTheReason) {
    std::vector<int> tooLong;
    for (int i = 1; i <= 201; ++i) {
        tooLong.push_back(i);
        tooLong.push_back(-i);
    }
    struct Case {
        std::vector<int> terms;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "no sequence"},
        {{1}, "only once"},
        {{1, 2, -2}, "only once"},
        {{1, 1}, "same side"},
        {{1, -1, 1, -1}, "more than twice"},
        {{0, 1, -1, 0}, "0 is not a label"},
        {tooLong, "more than 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.terms));
        const Verdict v = decide(c.terms, kBudget);
        EXPECT_EQ(v.kind, Verdict::Undecided);
        EXPECT_TRUE(contains(v.method, c.reason)) << v.method;
    }
    // Extreme labels are labels like any other.
    EXPECT_EQ(decide({2147483647, -2147483647}, kBudget).kind, Verdict::Unknot);
    EXPECT_EQ(decide({-2147483647 - 1, 5, -5, 7, -7, 2147483647}, kBudget).kind, Verdict::Undecided);
}

TEST(Decide, EveryCensusKnotIsNamedFromAScrambledDiagram) {
    const auto knots = censusKnots();
    ASSERT_EQ(knots.size(), 249u);
    unsigned seed = 0;
    for (const auto& k : knots) {
        SCOPED_TRACE(std::string(k.classical));
        const regina::Link minimal = regina::Link::fromKnotSig(std::string(k.signature));
        const Verdict v = decide(sequenceOf(scramble(minimal, minimal.size() + 20, ++seed)), kBudget);
        EXPECT_EQ(v.kind, Verdict::Knotted);
        EXPECT_EQ(v.name, k.classical) << v.method;
        EXPECT_TRUE(contains(v.method, "named because")) << v.method;
    }
}

// The keys kept for each census knot are its own, for it and its mirror
// image, so no census knot is ever ruled out; knots of 11 or more crossings
// with invariants of their own are ruled out before any search.
TEST(CensusTable, KeysRuleOutOnlyOtherKnots) {
    for (const auto& k : censusKnots()) {
        SCOPED_TRACE(std::string(k.classical));
        regina::Link link = regina::Link::fromKnotSig(std::string(k.signature));
        EXPECT_EQ(foldedDeterminant(link), k.determinant);
        EXPECT_EQ(mirrorFreeJones(link.jones()), k.jones);
        for (bool mirror : {false, true}) {
            regina::Link shown = link;
            if (mirror) shown.reflect();
            const auto candidates = censusCandidates(shown, kJonesInProcessMaxCrossings);
            EXPECT_NE(std::find(candidates.begin(), candidates.end(), &k), candidates.end()) << mirror;
            // Without the Jones polynomial only the determinant sorts.
            const auto byDeterminant = censusCandidates(shown, 0);
            EXPECT_GE(byDeterminant.size(), candidates.size());
        }
    }
    regina::Link composite = regina::ExampleLink::trefoil();
    composite.composeWith(regina::ExampleLink::figureEight());
    for (const auto& [what, link] : {std::pair{"Conway", regina::ExampleLink::conway()},
                                     std::pair{"Kinoshita-Terasaka", regina::ExampleLink::kinoshitaTerasaka()},
                                     std::pair{"3_1 # 4_1 (determinant 15)", composite}}) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(censusCandidates(link, kJonesInProcessMaxCrossings).empty());
    }
}

TEST(Decide, KnotsOutsideTheTableAreKnottedButUnnamed) {
    regina::Link composite = regina::ExampleLink::trefoil();
    composite.composeWith(regina::ExampleLink::figureEight());
    struct Case {
        const char* what;
        regina::Link link;
    };
    const Case cases[] = {
        {"trefoil # figure-eight", composite},
        {"Conway knot (11 crossings)", regina::ExampleLink::conway()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Verdict v = decide(sequenceOf(scramble(c.link, c.link.size() + 10, 5)), kBudget);
        EXPECT_EQ(v.kind, Verdict::Knotted) << v.method;
        EXPECT_TRUE(v.name.empty()) << v.name;
    }
}

TEST(Decide, WithoutTheJonesPolynomialTheComplementDecides) {
    const DecideLimits noJones{0, /*determinant=*/false};
    const Verdict v = decide(parse(kSampleCatalogue[0].sequence), kBudget, noJones);
    EXPECT_EQ(v.kind, Verdict::Knotted);
    EXPECT_TRUE(contains(v.method, "solid torus")) << v.method;
    EXPECT_EQ(v.name, "3_1");
}

TEST(CensusTable, EntriesAreConsistentWithTheirNames) {
    std::set<std::string_view> names, signatures, complements;
    int withoutComplement = 0;
    for (const auto& k : censusKnots()) {
        SCOPED_TRACE(std::string(k.classical));
        EXPECT_TRUE(names.insert(k.classical).second);
        EXPECT_TRUE(signatures.insert(k.signature).second);
        if (k.complement.empty()) {
            ++withoutComplement;
        } else {
            EXPECT_TRUE(complements.insert(k.complement).second);
        }
        // The classical name starts with the crossing number, which the
        // census diagram (minimal) has, as does its census name.
        const int crossings = std::stoi(std::string(k.classical));
        EXPECT_EQ(static_cast<int>(regina::Link::fromKnotSig(std::string(k.signature)).size()), crossings);
        EXPECT_EQ(std::stoi(std::string(k.census)), crossings);
    }
    // The torus knots among them have no hyperbolic structure: 3_1, 5_1,
    // 7_1, 8_19, 9_1, 10_124.
    EXPECT_EQ(withoutComplement, 6);
}

// A determinant other than 1 settles large knots at once; the naming and
// the figures of determinant 1 go on as before.
TEST(Decide, TheDeterminantProvesKnotsFirst) {
    struct Case {
        const char* what;
        std::vector<int> terms;
        Verdict::Kind kind;
        bool byDeterminant;
        const char* name;
    };
    const Case cases[] = {
        {"199-crossing twist and a kink", withKinks(twist(199), 1), Verdict::Knotted, true, ""},
        {"66 trefoils and two kinks", withKinks(trefoilChain(66), 2), Verdict::Knotted, true, ""},
        {"trefoil sample", parse(kSampleCatalogue[0].sequence), Verdict::Knotted, true, "3_1"},
        {"cinquefoil as a twist", twist(5), Verdict::Knotted, true, "5_1"},
        {"figure-eight, scrambled", sequenceOf(scramble(regina::ExampleLink::figureEight(), 30, 4)),
         Verdict::Knotted, true, "4_1"},
        // Determinant 1: the knot group or the complement must decide.
        {"Conway knot (determinant 1)", sequenceOf(regina::ExampleLink::conway()), Verdict::Knotted, false, ""},
        {"unknot sample", parse(kSampleCatalogue[2].sequence), Verdict::Unknot, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.terms.size(), 400u);
        const auto start = std::chrono::steady_clock::now();
        const Verdict v = decide(c.terms, kBudget);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(v.kind, c.kind) << v.method;
        EXPECT_EQ(contains(v.method, "its determinant is not 1"), c.byDeterminant) << v.method;
        EXPECT_EQ(v.name, c.name) << v.method;
        if (!v.name.empty()) {
            EXPECT_TRUE(contains(v.method, "; named because")) << v.method;
        }
        if (c.byDeterminant) {
            EXPECT_LT(took, 1s);
        }
    }
    // Without the determinant the large twist is not settled in a second.
    const Verdict slow = decide(withKinks(twist(199), 1), 1000ms, DecideLimits{kJonesMaxCrossings, false});
    EXPECT_NE(slow.kind, Verdict::Knotted) << slow.method;
}

// Every limit of the verdict is CPU time: hard figures, some settled only by
// a later step and one that runs out of its budget, get the same verdicts
// while burners keep every CPU busy as on an idle machine.
TEST(Decide, VerdictsDoNotDependOnTheLoad) {
    struct Case {
        std::string what;
        std::vector<int> terms;
        std::chrono::milliseconds budget;
        DecideLimits limits;
        Verdict::Kind kind;
        const char* says;  // part of the method
    };
    const DecideLimits noDeterminant{kJonesMaxCrossings, false};
    std::vector<Case> cases;
    // Each needs a small share of its budget, yet several times that in wall
    // time on the loaded machine.
    const auto gordian = corpus::make(corpus::Kind::GordianUnknot200, 4, 2031);
    for (std::size_t k = 0; k < gordian.size(); ++k)
        cases.push_back({"gordian corpus " + std::to_string(k), gordian[k], 400ms, {}, Verdict::Unknot, "knot group"});
    cases.push_back({"scrambled Gordian unknot", sequenceOf(scramble(regina::ExampleLink::gordian(), 200, 2)), kBudget,
                     {}, Verdict::Unknot, "knot group"});
    // Its first solid-torus test stalls until it is killed; a later one
    // settles it.
    regina::Link withTrefoil = regina::ExampleLink::gordian();
    withTrefoil.composeWith(regina::ExampleLink::trefoil());
    cases.push_back({"Gordian unknot and a trefoil", sequenceOf(scramble(withTrefoil, 200, 1)), kBudget,
                     noDeterminant, Verdict::Knotted, "not a solid torus"});
    cases.push_back({"199-crossing twist, short budget", withKinks(twist(199), 1), 500ms, noDeterminant,
                     Verdict::Undecided, "time limit of 500 ms reached"});

    const auto decideAll = [&](unsigned load) {
        const CpuBurners burners(load);
        EXPECT_EQ(burners.size(), load);
        std::vector<Verdict> verdicts;
        for (const Case& c : cases) verdicts.push_back(decide(c.terms, c.budget, c.limits));
        return verdicts;
    };
    const std::vector<Verdict> idle = decideAll(0);
    const std::vector<Verdict> loaded = decideAll(CpuBurners::forEveryCpu(2));
    ASSERT_EQ(idle.size(), cases.size());
    ASSERT_EQ(loaded.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        EXPECT_EQ(idle[k].kind, cases[k].kind) << idle[k].method;
        EXPECT_TRUE(contains(idle[k].method, cases[k].says)) << idle[k].method;
        EXPECT_EQ(loaded[k].kind, idle[k].kind) << loaded[k].method;
        EXPECT_EQ(loaded[k].method, idle[k].method);
        EXPECT_EQ(loaded[k].crossingsLeft, idle[k].crossingsLeft);
        EXPECT_EQ(loaded[k].name, idle[k].name);
    }
}

}  // namespace
}  // namespace cw::topology
