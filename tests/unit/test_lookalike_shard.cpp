// Look-alikes a part at a time, without the helper: the parts' ranges, the
// text rank against weaveAtTextRank, the slots of a range against the
// weaves it holds, every part solved on its own against one whole run
// (weave by weave and in its counts), and the texts written in text order
// against lookalikeText of each weave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/lookalike_shard.h"
#include "core/lookalikes.h"
#include "tests/lookalikes/marked.h"
#include "ui/catalogue.h"

namespace cw {
namespace {

// Unwraps the prepared problem: a refusal message is first recorded as a test failure with the
// text, and std::get then throws std::bad_variant_access, so the calling test stops there instead
// of working on an empty problem.
LookalikeProblem prepared(const std::string& text) {
    auto p = prepareLookalikes(text);
    if (auto* m = std::get_if<std::string>(&p)) ADD_FAILURE() << text << ": " << *m;
    return std::get<LookalikeProblem>(std::move(p));
}

// Reads whitespace-separated integers with strtol until the first token that is not a number,
// keeping absolute values, so the over and under terms of one crossing give a single label.
std::set<int> labelsOf(std::string_view sequence) {
    std::set<int> out;
    std::string s(sequence);
    char* p = s.data();
    char* end = nullptr;
    for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
        out.insert(std::abs(static_cast<int>(v)));
        p = end;
    }
    return out;
}


// Figures by hand (kinks first and last in text order, every crossing
// unknown, so that halves are mirror images, kinks and a mirrored core, no
// unknown at all) and random choices of up to 10 unknowns on the samples.
std::vector<std::string> figures() {
    std::vector<std::string> out = {
        "?4 ?4 1 -2 3 -1 2 -3",
        "1 -2 3 -1 2 -3 ?4 ?4",
        "?1 ?1 ?2 ?2",
        "?1 ?2 ?3 ?1 ?2 ?3",
        "?5 ?5 ?1 ?2 ?3 ?1 ?2 ?3",
        "?9 ?10 ?100 ?9 ?10 ?100",
        "5 -10 ?7 -5 10 ?7",
        "1 -2 3 -1 2 -3",
        marked(kSampleCatalogue[2].sequence, {1, 3, 5, 7, 9, 11}),
    };
    // A fixed seed makes the random figures the same on every run, so a failure can be reproduced.
    std::mt19937 rng(20251218);
    for (int round = 0; round < 10; ++round) {
        const auto& sample = kSampleCatalogue[rng() % kSampleCatalogue.size()];
        const std::set<int> all = labelsOf(sample.sequence);
        // A sample with no labels is skipped, since the draw below takes a remainder by the label
        // count.
        if (all.empty()) continue;
        const std::vector<int> labels(all.begin(), all.end());
        std::set<int> unknown;
        // Between 1 and 10 unknowns are wanted; the loop also stops at the sample's label count,
        // so a small sample gets all its crossings marked, and a label drawn twice is not counted
        // twice because the set ignores it.
        const std::size_t k = 1 + rng() % 10;
        while (unknown.size() < k && unknown.size() < labels.size()) unknown.insert(labels[rng() % labels.size()]);
        out.push_back(marked(sample.sequence, unknown));
    }
    return out;
}

// The ranges must run back to back from 0 to the weave count, with sizes differing by at most one:
// 8 weaves in 3 parts give sizes 3, 3 and 2 in some order, and 8 in 11 give eight parts of one
// weave and three empty parts.
TEST(PartRange, CoversTheRanksInOrder) {
    struct Case {
        std::uint64_t weaves, parts;
    };
    const Case cases[] = {{1, 1}, {8, 3}, {8, 8}, {8, 11}, {4096, 7}, {std::uint64_t{1} << 32, 64},
                          {std::uint64_t{1} << 32, 4093}};
    for (const Case& c : cases) {
        // next is the end of the previous range; least starts at the largest value so that the
        // first size replaces it.
        std::uint64_t next = 0, least = ~std::uint64_t{0}, most = 0;
        for (std::uint64_t i = 0; i < c.parts; ++i) {
            const auto [first, end] = partRange(c.weaves, i, c.parts);
            ASSERT_EQ(first, next) << c.weaves << " in " << c.parts << ", part " << i;
            ASSERT_LE(first, end);
            least = std::min(least, end - first);
            most = std::max(most, end - first);
            next = end;
        }
        EXPECT_EQ(next, c.weaves) << c.weaves << " in " << c.parts;
        EXPECT_LE(most - least, 1u) << c.weaves << " in " << c.parts;
    }
}

TEST(TextRank, InvertsWeaveAtTextRank) {
    for (const std::string& text : figures()) {
        const LookalikeProblem pr = prepared(text);
        const TextRank rank(pr);
        // Every rank of every figure must map to a weave and back to the same rank.
        for (std::uint64_t r = 0; r < pr.weaveCount(); ++r) ASSERT_EQ(rank(pr.weaveAtTextRank(r)), r) << text;
    }
    // 32 unknowns: the tables cover every bit.
    auto p = prepareLookalikes(torusMarked(33), kMaxShardedUnknownCrossings, {});
    ASSERT_TRUE(std::holds_alternative<LookalikeProblem>(p)) << std::get<std::string>(p);
    const LookalikeProblem& pr = std::get<LookalikeProblem>(p);
    ASSERT_EQ(pr.weaveCount(), std::uint64_t{1} << 32);
    const TextRank rank(pr);
    std::mt19937_64 rng(7);
    for (int i = 0; i < 1000; ++i) {
        // Shifting the 64-bit draw right by 32 leaves a value below 2^32, which is always a valid
        // rank of this problem.
        const std::uint64_t r = rng() >> 32;
        ASSERT_EQ(rank(pr.weaveAtTextRank(r)), r);
    }
}

TEST(WeaveSlots, EachWeaveOfTheRangeOnceWithItsRank) {
    for (const std::string& text : figures()) {
        const LookalikeProblem pr = prepared(text);
        for (const std::uint64_t parts : {1, 2, 3, 7}) {
            for (std::uint64_t i = 0; i < parts; ++i) {
                const auto [first, end] = partRange(pr.weaveCount(), i, parts);
                const WeaveSlots slots(pr, first, end);
                // Counts how often each rank of the part is handed out, indexed from first; each
                // must end at exactly 1.
                std::vector<int> seen(static_cast<std::size_t>(end - first), 0);
                std::uint64_t told = 0;
                for (std::uint64_t s = 0; s < slots.count(); ++s) {
                    // The core weave of a slot must lie inside the problem's core weaves.
                    ASSERT_LT(slots.coreWeave(s), pr.coreWeaves()) << text;
                    std::uint64_t here = 0;
                    slots.forEachWeave(s, [&](std::uint64_t bits, std::uint64_t index) {
                        ASSERT_LT(index, seen.size()) << text;
                        // index is relative to the part, so first + index is the text rank, and
                        // the bits given must be the weave at that rank.
                        EXPECT_EQ(pr.weaveAtTextRank(first + index), bits) << text;
                        ++seen[static_cast<std::size_t>(index)];
                        ++here;
                    });
                    // The count a slot reports must match what its forEachWeave hands out, since
                    // callers may size work by weavesOf.
                    EXPECT_EQ(here, slots.weavesOf(s)) << text;
                    told += here;
                }
                EXPECT_EQ(told, end - first) << text << " part " << i << "/" << parts;
                for (std::size_t r = 0; r < seen.size(); ++r)
                    ASSERT_EQ(seen[r], 1) << text << " part " << i << "/" << parts << " rank " << first + r;
                EXPECT_LE(slots.count(), end - first) << text;
            }
        }
    }
}

TEST(WeaveSlots, PartsAddUpToTheWholeRun) {
    for (const std::string& text : figures()) {
        const LookalikeProblem pr = prepared(text);
        LookalikeOptions plain;
        // Listing is turned off for the reference run; only its look-alike set and its summary are
        // compared.
        plain.listLookalikes = false;
        const LookalikeResult whole = solveLookalikes(pr, plain);
        for (const std::uint64_t parts : {1, 2, 3, 7}) {
            // Both settings of shareAnalysis must give the same parts, so sharing analysis between
            // weaves cannot change any verdict.
            for (const bool share : {true, false}) {
                std::uint64_t unknots = 0, undecided = 0, weaves = 0;
                std::map<std::string, std::uint64_t> knotted;
                for (std::uint64_t i = 0; i < parts; ++i) {
                    const auto [first, end] = partRange(pr.weaveCount(), i, parts);
                    const WeaveSlots slots(pr, first, end);
                    LookalikeOptions options;
                    options.weaveSlots = &slots;
                    options.shareAnalysis = share;
                    options.chunk = 5;  // several tasks even in small parts
                    const LookalikeResult r = solveLookalikes(pr, options);
                    // A part's summary counts only its own range, and done equal to the range size
                    // shows that no weave was skipped.
                    ASSERT_EQ(r.summary.weaves, end - first);
                    ASSERT_EQ(r.summary.done, end - first);
                    std::uint64_t listed = 0;
                    for (std::uint64_t rank = first; rank < end; ++rank) {
                        const std::uint64_t bits = pr.weaveAtTextRank(rank);
                        // The part's set is keyed by the rank offset inside the part, and the
                        // whole run's set by the weave bits; both must agree for every rank.
                        ASSERT_EQ(r.lookalikeSet.contains(rank - first), whole.lookalikeSet.contains(bits))
                            << text << " part " << i << "/" << parts << " rank " << rank;
                        if (whole.lookalikeSet.contains(bits)) {
                            ASSERT_LT(listed, r.lookalikes.size());
                            // The part lists its look-alikes in text-rank order, so they are
                            // matched in step with the ranks walked here.
                            EXPECT_EQ(r.lookalikes[listed++], bits) << text;
                        }
                    }
                    EXPECT_EQ(listed, r.lookalikes.size()) << text;
                    unknots += r.summary.unknots;
                    undecided += r.summary.undecided;
                    weaves += r.summary.weaves;
                    // Knotted counts are keyed by knot name, and summing them over the parts must
                    // give the whole run's map exactly.
                    for (const auto& [name, n] : r.summary.knotted) knotted[name] += n;
                }
                EXPECT_EQ(weaves, whole.summary.weaves) << text << " in " << parts;
                EXPECT_EQ(unknots, whole.summary.unknots) << text << " in " << parts;
                EXPECT_EQ(undecided, whole.summary.undecided) << text << " in " << parts;
                EXPECT_EQ(knotted, whole.summary.knotted) << text << " in " << parts;
            }
        }
    }
}

TEST(LookalikeTextWriter, WritesTheTextsInTextOrder) {
    struct Form {
        const char* open;
        const char* close;
        const char* between;
    };
    // One form is a comma-separated list of quoted texts, and the other is one object per line
    // with nothing between the items.
    const Form forms[] = {{"\"", "\"", ", "}, {"{\"lookalike\": \"", "\"}\n", ""}};
    std::mt19937 rng(99);
    for (const std::string& text : figures()) {
        const LookalikeProblem pr = prepared(text);
        const LookalikeTextWriter writer(pr);
        // Starting a third of the way in checks that writeList maps set index i to rank first + i
        // rather than to rank i.
        const std::uint64_t first = pr.weaveCount() / 3;
        LookalikeSet set(pr.weaveCount() - first);
        std::vector<std::uint64_t> chosen;
        for (std::uint64_t r = first; r < pr.weaveCount(); ++r) {
            ASSERT_EQ(writer.text(r), lookalikeText(pr.weaveTerms(pr.weaveAtTextRank(r)))) << text;
            // About one rank in three is chosen, the same ranks on every run because of the fixed
            // seed.
            if (rng() % 3 == 0) {
                set.insert(r - first);
                chosen.push_back(r);
            }
        }
        for (const Form& f : forms) {
            std::string expected;
            for (std::size_t i = 0; i < chosen.size(); ++i) {
                if (i) expected += f.between;
                expected += f.open + lookalikeText(pr.weaveTerms(pr.weaveAtTextRank(chosen[i]))) + f.close;
            }
            std::string written;
            int pieces = 0;
            ASSERT_TRUE(writer.writeList(set, first, f.open, f.close, f.between, [&](std::string_view piece) {
                written += piece;
                ++pieces;
                return true;
            }));
            EXPECT_EQ(written, expected) << text;
            // Lists this small must go out in a single call to the sink, or in none when nothing
            // was chosen.
            EXPECT_LE(pieces, 1) << text;
        }
    }
}

TEST(LookalikeTextWriter, BigListsGoOutInPiecesAndStopWhenTheSinkFails) {
    const LookalikeProblem pr = prepared(torusMarked(17));
    LookalikeSet all(pr.weaveCount());
    // Every weave is put in the set, so the list is large enough that the writer has to split it.
    for (std::uint64_t r = 0; r < pr.weaveCount(); ++r) all.insert(r);
    const LookalikeTextWriter writer(pr);
    std::uint64_t bytes = 0, items = 0;
    int pieces = 0;
    ASSERT_TRUE(writer.writeList(all, 0, "\"", "\"", ", ", [&](std::string_view piece) {
        bytes += piece.size();
        // Each item is opened and closed by a quote mark, so the quote count is twice the number
        // of items written.
        items += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), '"'));
        ++pieces;
        return true;
    }));
    EXPECT_EQ(items, 2 * pr.weaveCount());
    EXPECT_GT(pieces, 1);
    int calls = 0;
    // The sink accepts the first piece and refuses the second; writeList must return false and
    // make no further call after the refusal, so calls stays at 2.
    EXPECT_FALSE(writer.writeList(all, 0, "\"", "\"", ", ", [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

TEST(PrepareLookalikes, TakesMoreUnknownsWhenAsked) {
    const std::string text = torusMarked(27);
    const auto plain = prepareLookalikes(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(plain));
    // Without a limit argument, 26 unknowns are over the limit of 24 and the problem is refused.
    EXPECT_EQ(std::get<std::string>(plain), "26 crossings are marked unknown; at most 24 can be");
    // Passing kMaxUnknownCrossings gives the same limit, and the third argument is appended to the
    // refusal message.
    const auto told = prepareLookalikes(text, kMaxUnknownCrossings, " (more elsewhere)");
    EXPECT_EQ(std::get<std::string>(told), "26 crossings are marked unknown; at most 24 can be (more elsewhere)");
    // The larger limit for runs split into parts accepts the same text, with one weave for each
    // choice of the 26 unknowns.
    const auto more = prepareLookalikes(text, kMaxShardedUnknownCrossings, {});
    ASSERT_TRUE(std::holds_alternative<LookalikeProblem>(more));
    EXPECT_EQ(std::get<LookalikeProblem>(more).weaveCount(), std::uint64_t{1} << 26);
}

}  // namespace
}  // namespace cw
