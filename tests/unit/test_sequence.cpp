// The checked sequence: what it refuses and why, and how it numbers the
// crossings and maps them back to the user's labels.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/sequence.h"

namespace cw {
namespace {

using Kind = SequenceProblem::Kind;

// Each case names the kind, the label and the exact message of the first problem met. In
// zeroBeforeOdd, crossing 1 at positions 0 and 2 has one term between its passes, which is found
// before the 0 at position 3.
TEST(Sequence, RefusesEachProblemWithTheFirstOneMet) {
    std::vector<int> tooLong;
    // 201 pairs make 402 terms, two over the limit of 400.
    for (int i = 1; i <= 201; ++i) {
        tooLong.push_back(i);
        tooLong.push_back(-i);
    }
    struct Case {
        const char* name;
        std::vector<int> terms;
        Kind kind;
        // long long, so that the magnitude of INT_MIN, 2147483648, can be held, as the intMin case
        // needs.
        long long label;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, Kind::Empty, 0, "no sequence"},
        {"tooLong", tooLong, Kind::TooLong, 0, "not a valid sequence: more than 400 terms"},
        {"zero", {1, 0, -1, 0}, Kind::ZeroLabel, 0, "not a valid sequence: 0 is not a label"},
        {"thrice", {1, -1, 1, -1}, Kind::MoreThanTwice, 1, "not a valid sequence: crossing 1 occurs more than twice"},
        {"sameSide", {2, -3, 2, 3}, Kind::SameSide, 2, "not a valid sequence: crossing 2 is passed twice on the same side"},
        {"sameSideUnder", {-7, -7}, Kind::SameSide, 7, "not a valid sequence: crossing 7 is passed twice on the same side"},
        {"oddGap", {1, 2, -1, -2}, Kind::OddGap, 1, "an odd number of terms stands between the two passes of crossing 1"},
        {"once", {1, -2, 2}, Kind::PassedOnce, 1, "not a valid sequence: a crossing is passed only once"},
        {"onceUnder", {5, -5, -9}, Kind::PassedOnce, 9, "not a valid sequence: a crossing is passed only once"},
        {"intMin", {INT_MIN, 5, -5, 7, -7, INT_MAX}, Kind::PassedOnce, 2147483648LL,
         "not a valid sequence: a crossing is passed only once"},
        // the earliest problem in reading order wins over a later one
        {"zeroBeforeOdd", {1, 2, -1, 0}, Kind::OddGap, 1,
         "an odd number of terms stands between the two passes of crossing 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SequenceCheck got = Sequence::check(c.terms);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.problem.kind, c.kind);
        EXPECT_EQ(got.problem.label, c.label);
        EXPECT_EQ(got.problem.message, c.message);
    }
}

// 250 pairs, 500 terms, are refused by default, but maxTerms = 0 accepts them; the first 400
// terms, 200 whole pairs, pass, so exactly 400 is allowed. evenGaps = false accepts the odd gap of
// {1, 2, -1, -2}.
TEST(Sequence, RulesLiftTheLimitAndTheParityCheck) {
    std::vector<int> curls;
    for (int i = 1; i <= 250; ++i) {
        curls.push_back(i);
        curls.push_back(-i);
    }
    EXPECT_FALSE(Sequence::check(curls).ok());
    EXPECT_TRUE(Sequence::check(curls, {.maxTerms = 0}).ok());
    EXPECT_TRUE(Sequence::check(std::vector<int>(curls.begin(), curls.begin() + 400)).ok());

    EXPECT_FALSE(Sequence::check({1, 2, -1, -2}).ok());
    EXPECT_TRUE(Sequence::check({1, 2, -1, -2}, {.evenGaps = false}).ok());
}

TEST(Sequence, NumbersCrossingsInOrderOfFirstAppearance) {
    struct Case {
        std::vector<int> terms;
        std::vector<int> gauss;
        std::vector<int> labels;
    };
    // Crossings are renumbered from 1 in order of first appearance, keeping signs: -31 becomes -1,
    // 10 becomes 2, -24 becomes -3, so label(0) is 31.
    const Case cases[] = {
        {{1, -1}, {1, -1}, {1}},
        {{-31, 10, -24, 31, 30, -30, -9, 24, -10, 9}, {-1, 2, -3, 1, 4, -4, -5, 3, -2, 5}, {31, 10, 24, 30, 9}},
        {{100000, -2, 37, -100000, 2, -37}, {1, -2, 3, -1, 2, -3}, {100000, 2, 37}},
        {{-INT_MAX, INT_MAX}, {-1, 1}, {INT_MAX}},
    };
    for (const Case& c : cases) {
        const SequenceCheck got = Sequence::check(c.terms);
        ASSERT_TRUE(got.ok()) << got.problem.message;
        const Sequence& s = *got.sequence;
        EXPECT_EQ(s.terms(), c.terms);
        EXPECT_EQ(s.gaussCode(), c.gauss);
        ASSERT_EQ(s.crossingCount(), static_cast<int>(c.labels.size()));
        for (int k = 0; k < s.crossingCount(); ++k) {
            EXPECT_EQ(s.label(k), c.labels[static_cast<std::size_t>(k)]);
            // The index k counts from 0 while the Gauss numbers start at 1. The over position
            // holds the positive term and the under position the negative one.
            const auto over = static_cast<std::size_t>(s.overPosition(k));
            const auto under = static_cast<std::size_t>(s.underPosition(k));
            EXPECT_EQ(c.terms[over], s.label(k));
            EXPECT_EQ(c.terms[under], -s.label(k));
            EXPECT_EQ(s.crossingAt(over), k);
            EXPECT_EQ(s.crossingAt(under), k);
            EXPECT_TRUE(s.overAt(over));
            EXPECT_FALSE(s.overAt(under));
        }
    }
}

}  // namespace
}  // namespace cw
