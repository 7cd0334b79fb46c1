// Look-alikes against brute force with the real verdict: on samples with up
// to 8 crossings unknown, every weave is sent to the verdict helper on its
// own; the engine must list exactly the weaves it calls unknots, and tally
// the knots under the same names.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/knot_determinant.h"
#include "core/lookalikes.h"
#include "topology/census_screen.h"
#include "topology/verdict_client.h"
#include "topology/weave_verdict.h"
#include "tests/lookalikes/marked.h"
#include "ui/catalogue.h"

namespace cw {
namespace {

// Options shared by the tests here: the helper path comes from the build's
// CRADLEWISE_VERDICT_HELPER definition, and each verdict is allowed 20000 ms.
topology::VerdictOptions helperOptions() {
    topology::VerdictOptions o;
    o.helper = CRADLEWISE_VERDICT_HELPER;
    o.timeLimit = std::chrono::milliseconds(20000);
    return o;
}

// Unknot and Knotted keep their kind and name. NotPlanar and Undecided both become Undecided and
// drop any name, as the "4_1" case with an Undecided kind shows.
TEST(WeaveVerdictOf, ReadsEveryKindOfVerdict) {
    struct Case {
        topology::Verdict::Kind kind;
        const char* name;  // the helper's
        WeaveVerdict::Kind expected;
        const char* expectedName;
    };
    const Case cases[] = {
        {topology::Verdict::Unknot, "", WeaveVerdict::Unknot, ""},
        {topology::Verdict::Knotted, "3_1", WeaveVerdict::Knotted, "3_1"},
        {topology::Verdict::Knotted, "10_161", WeaveVerdict::Knotted, "10_161"},
        {topology::Verdict::Knotted, "", WeaveVerdict::Knotted, ""},
        {topology::Verdict::NotPlanar, "", WeaveVerdict::Undecided, ""},
        {topology::Verdict::Undecided, "", WeaveVerdict::Undecided, ""},
        {topology::Verdict::Undecided, "4_1", WeaveVerdict::Undecided, ""},
    };
    for (const Case& c : cases) {
        topology::Verdict v;
        v.kind = c.kind;
        v.name = c.name;
        v.method = "by hand";
        const WeaveVerdict w = topology::weaveVerdictOf(v);
        EXPECT_EQ(w.kind, c.expected) << topology::kindWord(c.kind) << " " << c.name;
        EXPECT_EQ(w.name, c.expectedName) << topology::kindWord(c.kind) << " " << c.name;
    }
}

// Each call of the factory starts a helper of its own, and its verdicts are
// the helper's, read as a weave's.
TEST(HelperPerWorker, GivesTheHelpersVerdicts) {
    // The factory is called twice, and every case is checked against both functions, so each must
    // give the same verdict for the same sequence.
    const auto factory = topology::helperPerWorker(helperOptions());
    const WeaveVerdictFn first = factory();
    const WeaveVerdictFn second = factory();
    struct Case {
        std::vector<int> terms;
        WeaveVerdict::Kind kind;
        const char* name;
    };
    // The first two sequences are the trefoil and figure-eight drawings. The third passes over all
    // three crossings before passing under any, and is expected to be an unknot.
    const Case cases[] = {
        {{1, -2, 3, -1, 2, -3}, WeaveVerdict::Knotted, "3_1"},
        {{1, -2, 3, -4, 2, -1, 4, -3}, WeaveVerdict::Knotted, "4_1"},
        {{1, 2, 3, -1, -2, -3}, WeaveVerdict::Unknot, ""},
    };
    for (const Case& c : cases)
        for (const WeaveVerdictFn* fn : {&first, &second}) {
            const WeaveVerdict w = (*fn)(c.terms);
            EXPECT_EQ(w.kind, c.kind) << c.name;
            EXPECT_EQ(w.name, c.name);
        }
}

// The determinant screen answers only for diagrams the helper calls
// knotted and cannot name, and the helper's named knots pass it.
TEST(CensusScreen, RulesOutOnlyWhatTheHelperCannotName) {
    // These four marked samples are chosen so that between them the screen rules out some diagrams
    // and the helper names others. The two checks at the end need both kinds.
    const std::vector<std::string> texts = {
        marked(kSampleCatalogue[11].sequence, {1, 2, 3, 4, 5, 6, 7, 8}),
        marked(kSampleCatalogue[11].sequence, {9, 11, 13, 15, 17, 19, 21, 23}),
        marked(kSampleCatalogue[1].sequence, {2, 4, 6, 8, 10, 12, 14, 16}),
        marked(kSampleCatalogue[7].sequence, {1, 5, 9, 13, 17, 21, 25}),
    };
    topology::VerdictSession helper(helperOptions());
    DeterminantWorkspace work;
    std::size_t ruledOut = 0, named = 0;
    for (const std::string& text : texts) {
        auto p = prepareLookalikes(text);
        ASSERT_TRUE(std::holds_alternative<LookalikeProblem>(p)) << text;
        const LookalikeProblem& pr = std::get<LookalikeProblem>(p);
        // The range [0, coreWeaves()) covers every core weave. Each diagram the engine returns is
        // both screened by determinant and sent to the helper.
        const RangeOutcome r = decideRange(pr, 0, pr.coreWeaves());
        for (const RangeOutcome::Diagram& d : r.diagrams) {
            const bool out = topology::determinantRulesOutCensus(d.terms, work);
            const topology::Verdict v = helper.decide(d.terms);
            // A diagram the screen rules out must be one the engine also found knotted by
            // determinant, and one the helper calls knotted without a name.
            if (out) {
                ++ruledOut;
                EXPECT_TRUE(d.determinantKnotted) << lookalikeText(d.terms);
                EXPECT_EQ(v.kind, topology::Verdict::Knotted) << lookalikeText(d.terms);
                EXPECT_EQ(v.name, "") << lookalikeText(d.terms);
            }
            // Conversely, a knot the helper names must never be ruled out by the screen.
            if (!v.name.empty()) {
                ++named;
                EXPECT_FALSE(out) << lookalikeText(d.terms);
            }
        }
    }
    // Both kinds were met.
    EXPECT_GT(ruledOut, 0u);
    EXPECT_GT(named, 0u);
}

TEST(LookalikesAgainstVerdict, EveryWeaveDecidedAlone) {
    struct Row {
        const char* what;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"trefoil drawing", "?1 ?2 ?3 ?1 ?2 ?3"},
        {"figure-eight drawing", "?1 ?2 ?3 ?1 ?4 ?3 ?2 ?4"},
        {"LOM Figure 1, all", marked(kSampleCatalogue[0].sequence, {1, 2, 3, 4, 5})},
        {"LOM Figure 3, odd", marked(kSampleCatalogue[2].sequence, {1, 3, 5, 7, 9, 11})},
        {"LOM Figure 2, even", marked(kSampleCatalogue[1].sequence, {2, 4, 6, 8, 10, 12, 14, 16})},
        {"Seven Stars, 7", marked(kSampleCatalogue[7].sequence, {1, 5, 9, 13, 17, 21, 25})},
        {"Mammoth, first 8", marked(kSampleCatalogue[11].sequence, {1, 2, 3, 4, 5, 6, 7, 8})},
    };
    // One session serves both the engine's verdict callback and the brute-force loop below, so
    // both sides are judged by the same helper.
    topology::VerdictSession brute(helperOptions());
    std::size_t namedSeen = 0;
    for (const Row& row : rows) {
        auto p = prepareLookalikes(row.text);
        ASSERT_TRUE(std::holds_alternative<LookalikeProblem>(p)) << row.what << ": " << std::get<std::string>(p);
        const LookalikeProblem& pr = std::get<LookalikeProblem>(p);
        // The brute-force loop below decides every weave of the sample separately, so only samples
        // with at most 8 unknown crossings are used.
        ASSERT_LE(pr.unknownCount(), 8) << row.what;

        LookalikeOptions options;
        // The engine gets its verdicts through this callback. It converts each session verdict
        // with weaveVerdictOf, the same mapping the first test checks.
        options.verdict = [&brute](const std::vector<int>& terms) { return topology::weaveVerdictOf(brute.decide(terms)); };
        const LookalikeResult r = solveLookalikes(pr, options);
        // Every weave must be settled by the helper; none may remain undecided.
        EXPECT_EQ(r.summary.undecided, 0u) << row.what;
        const std::set<std::uint64_t> found(r.lookalikes.begin(), r.lookalikes.end());

        std::set<std::uint64_t> unknots;
        std::map<std::string, std::uint64_t> names;
        // Each value of bits below weaveCount() selects one weave. weaveTerms(bits) gives its
        // sequence, which is decided on its own.
        for (std::uint64_t bits = 0; bits < pr.weaveCount(); ++bits) {
            const topology::Verdict v = brute.decide(pr.weaveTerms(bits));
            ASSERT_NE(v.kind, topology::Verdict::NotPlanar) << row.what;
            ASSERT_NE(v.kind, topology::Verdict::Undecided) << row.what << " weave " << bits << ": " << v.method;
            if (v.kind == topology::Verdict::Unknot) unknots.insert(bits);
            // Knots the helper cannot name are counted under "unnamed". For example, one 3_1 and
            // two unnamed knots give {"3_1": 1, "unnamed": 2}, and the engine's summary.knotted
            // must equal this map.
            if (v.kind == topology::Verdict::Knotted) ++names[v.name.empty() ? "unnamed" : v.name];
        }
        EXPECT_EQ(found, unknots) << row.what;
        EXPECT_EQ(r.summary.unknots, unknots.size()) << row.what;
        EXPECT_EQ(r.summary.knotted, names) << row.what;
        // Only knots the helper named add to namedSeen, so the final check fails if every knot
        // came back unnamed.
        for (const auto& [name, n] : names) namedSeen += name != "unnamed" ? n : 0;
    }
    EXPECT_GT(namedSeen, 0u);  // the helper really named knots
}

}  // namespace
}  // namespace cw

// The Qt core application object is created before any test runs and lives until all of them have
// finished.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
