// Look-alikes without the helper: the texts of the weaves made one at a time
// against lookalikeText(weaveTerms()), text order (weaveAtTextRank) against
// an explicit sort of all the texts, the bit set and the look-alikes told as
// they are proven against the listed ones, and the reading of labels with
// leading zeros against Check Input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/lookalikes.h"
#include "core/plain_model.h"
#include "ui/catalogue.h"

namespace cw {
namespace {

std::vector<int> termsOf(std::string_view sequence) {
    std::vector<int> t;
    std::string s(sequence);
    char* p = s.data();
    char* end = nullptr;
    for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
        t.push_back(static_cast<int>(v));
        p = end;
    }
    return t;
}

std::string marked(const std::vector<int>& terms, const std::set<int>& labels) {
    std::string out;
    for (int t : terms) {
        if (!out.empty()) out += ' ';
        out += labels.count(std::abs(t)) ? "?" + std::to_string(std::abs(t)) : std::to_string(t);
    }
    return out;
}

// Random choices of up to 12 unknown crossings on the samples, and a few
// drawn by hand: kinks (kept in the text), labels of one, two and three
// digits side by side, every crossing unknown.
std::vector<std::string> figures() {
    std::vector<std::string> out = {
        "?4 ?4 1 -2 3 -1 2 -3",
        "?1 ?1 ?2 ?2",
        "?1 ?2 ?3 ?1 ?2 ?3",
        "?9 ?10 ?100 ?9 ?10 ?100",
        "5 -10 ?7 -5 10 ?7",
    };
    std::mt19937 rng(20250611);
    for (int round = 0; round < 24; ++round) {
        const std::vector<int> terms = termsOf(kSampleCatalogue[rng() % kSampleCatalogue.size()].sequence);
        if (terms.empty()) continue;
        std::set<int> unknown;
        const int k = 1 + static_cast<int>(rng() % 12);
        while (static_cast<int>(unknown.size()) < k && unknown.size() * 2 < terms.size())
            unknown.insert(std::abs(terms[rng() % terms.size()]));
        out.push_back(marked(terms, unknown));
    }
    return out;
}

LookalikeProblem prepared(const std::string& text) {
    auto p = prepareLookalikes(text);
    if (auto* m = std::get_if<std::string>(&p)) ADD_FAILURE() << text << ": " << *m;
    return std::get<LookalikeProblem>(std::move(p));
}

TEST(LookalikeText, RankOrderIsTheOrderOfTheTexts) {
    for (const std::string& text : figures()) {
        auto p = prepareLookalikes(text);
        ASSERT_TRUE(std::holds_alternative<LookalikeProblem>(p)) << text << ": " << std::get<std::string>(p);
        const LookalikeProblem& pr = std::get<LookalikeProblem>(p);
        ASSERT_LE(pr.unknownCount(), 12) << text;
        std::vector<std::string> sorted, byRank;
        std::set<std::uint64_t> ranked;
        for (std::uint64_t bits = 0; bits < pr.weaveCount(); ++bits) {
            sorted.push_back(lookalikeText(pr.weaveTerms(bits)));
            std::string made;
            pr.appendWeaveText(bits, made);
            ASSERT_EQ(made, sorted.back()) << text << " weave " << bits;
        }
        std::sort(sorted.begin(), sorted.end());
        for (std::uint64_t rank = 0; rank < pr.weaveCount(); ++rank) {
            const std::uint64_t bits = pr.weaveAtTextRank(rank);
            ranked.insert(bits);
            byRank.push_back(lookalikeText(pr.weaveTerms(bits)));
        }
        EXPECT_EQ(ranked.size(), pr.weaveCount()) << text;  // every weave once
        EXPECT_EQ(byRank, sorted) << text;
    }
}

TEST(LookalikeText, SetAndFoundAgreeWithTheList) {
    // A stand-in verdict that depends on the diagram alone, so that the
    // verdict's unknots are told after the moves' ones.
    auto fake = [](const std::vector<int>& terms) {
        long sum = 0;
        for (std::size_t i = 0; i < terms.size(); ++i) sum += static_cast<long>(i + 1) * (terms[i] > 0 ? 1 : 2);
        return sum % 2 == 0 ? WeaveVerdict{WeaveVerdict::Unknot, ""} : WeaveVerdict{WeaveVerdict::Undecided, ""};
    };
    int withVerdictUnknots = 0;
    for (const std::string& text : figures()) {
        const LookalikeProblem pr = prepared(text);
        LookalikeOptions listing;
        listing.verdict = fake;
        listing.chunk = 5;
        const LookalikeResult listed = solveLookalikes(pr, listing);

        LookalikeOptions streaming = listing;
        streaming.listLookalikes = false;
        std::vector<std::uint64_t> told;
        streaming.found = [&](std::uint64_t bits) { told.push_back(bits); };
        const LookalikeResult streamed = solveLookalikes(pr, streaming);
        EXPECT_TRUE(streamed.lookalikes.empty()) << text;
        EXPECT_EQ(streamed.summary.unknots, listed.summary.unknots) << text;
        EXPECT_EQ(streamed.summary.knotted, listed.summary.knotted) << text;
        EXPECT_EQ(streamed.summary.undecided, listed.summary.undecided) << text;
        std::sort(told.begin(), told.end());
        EXPECT_EQ(told, listed.lookalikes) << text;  // each once
        for (std::uint64_t bits = 0; bits < pr.weaveCount(); ++bits)
            EXPECT_EQ(streamed.lookalikeSet.contains(bits),
                      std::binary_search(listed.lookalikes.begin(), listed.lookalikes.end(), bits))
                << text << " weave " << bits;
        withVerdictUnknots += listed.summary.unknots > listed.summary.byMoves;
    }
    EXPECT_GT(withVerdictUnknots, 0);  // the verdict's unknots were told too
}

TEST(LookalikeText, FoundStopsWithCancel) {
    const LookalikeProblem pr = prepared("?1 ?1 ?2 ?2 ?3 ?3 ?4 ?4");  // sixteen unknots
    std::atomic<bool> stop{false};
    int told = 0;
    LookalikeOptions options;
    options.cancel = &stop;
    options.listLookalikes = false;
    options.found = [&](std::uint64_t) {
        if (++told == 3) stop = true;
    };
    const LookalikeResult r = solveLookalikes(pr, options);
    EXPECT_EQ(told, 3);
    EXPECT_TRUE(r.summary.cancelled);
}

// Labels with leading zeros read as Check Input reads them: the same terms
// when it takes the sequence, its own message when it refuses it.
TEST(LookalikeText, LeadingZerosAsCheckInput) {
    struct Row {
        const char* typed;   // as Check Input gets it
        const char* marked;  // the same with unknown crossings, spelt differently
        const char* plain;   // the marked one without leading zeros
    };
    const Row rows[] = {
        {"007 -02 3 -7 2 -3", "?007 -02 3 ?7 2 -3", "?7 -2 3 ?7 2 -3"},
        {"1 -002 3 -001 2 -3", "?1 ?002 3 ?001 ?2 -3", "?1 ?2 3 ?1 ?2 -3"},
        {"010 -2 3 -10 2 -3", "?010 -2 3 ?10 2 -3", "?10 -2 3 ?10 2 -3"},
        {"1 -2 0003 -1 2 -3", "1 -2 ?0003 -1 2 ?3", nullptr},
        {"1 -2 3 -1 2 -0003", "?1 -2 3 ?1 2 -0003", nullptr},
        {"1000 -2 3 -1000 2 -3", "?1000 -2 3 ?1000 2 -3", nullptr},
    };
    for (const Row& row : rows) {
        PlainModel win;
        FigureState st;
        st.TraceMode = "no";
        win.setText(Control::Inputpanel, row.typed);
        Button1Click(st, win);
        const bool accepted = st.CSlen != 0 && win.label8Color() != kRed;
        EXPECT_EQ(accepted, row.plain != nullptr) << row.typed;

        const auto typed = prepareLookalikes(row.typed);
        const auto mark = prepareLookalikes(row.marked);
        if (accepted) {
            ASSERT_TRUE(std::holds_alternative<LookalikeProblem>(typed)) << row.typed;
            EXPECT_EQ(std::get<LookalikeProblem>(typed).terms(),
                      std::vector<int>(st.Terms.begin(), st.Terms.begin() + st.CSlen))
                << row.typed;
            ASSERT_TRUE(std::holds_alternative<LookalikeProblem>(mark)) << row.marked;
            const LookalikeProblem plain = prepared(row.plain);
            EXPECT_EQ(std::get<LookalikeProblem>(mark).terms(), plain.terms()) << row.marked;
            EXPECT_EQ(std::get<LookalikeProblem>(mark).unknown(), plain.unknown()) << row.marked;
        } else {
            const std::string message = win.text(Control::Label8);
            ASSERT_TRUE(std::holds_alternative<std::string>(typed)) << row.typed;
            EXPECT_EQ(std::get<std::string>(typed), message) << row.typed;
            ASSERT_TRUE(std::holds_alternative<std::string>(mark)) << row.marked;
            EXPECT_EQ(std::get<std::string>(mark), message) << row.marked;
        }
    }
}

}  // namespace
}  // namespace cw
