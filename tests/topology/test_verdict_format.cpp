// The verdict record's one-line wire format and its texts for the window.
#include <gtest/gtest.h>

#include <string>

#include "topology/verdict.h"

namespace cw::topology {
namespace {

// Fills the four fields the tests compare and leaves every other field at Verdict's defaults. The
// strings are moved in because each argument is a by-value copy owned by this call.
Verdict make(Verdict::Kind kind, int left, std::string name, std::string method) {
    Verdict v;
    v.kind = kind;
    v.crossingsLeft = left;
    v.name = std::move(name);
    v.method = std::move(method);
    return v;
}

TEST(VerdictLine, RoundTripsEveryKind) {
    // There is one case per kind, plus a knotted verdict with an empty name and method. Not planar
    // and undecided carry -1, so the line format must keep empty fields and a negative count
    // intact.
    const Verdict cases[] = {
        make(Verdict::Unknot, 0, "", "its diagram simplifies to no crossings"),
        make(Verdict::Knotted, 3, "3_1", "its Jones polynomial is not 1"),
        make(Verdict::Knotted, 95, "", ""),
        make(Verdict::NotPlanar, -1, "", "the regions of its diagram do not form a sphere"),
        make(Verdict::Undecided, -1, "", "gave up after the time limit of 10000 ms"),
    };
    for (const Verdict& v : cases) {
        const std::string line = toLine(v);
        SCOPED_TRACE(line);
        // Both checks together pin exactly one newline. It must be last, and because find returns
        // the first newline, that first one must also be the last character.
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        // fromLine is fed the whole line, trailing newline included, so the parser must accept the
        // newline that toLine writes.
        const auto back = fromLine(line);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->kind, v.kind);
        EXPECT_EQ(back->crossingsLeft, v.crossingsLeft);
        EXPECT_EQ(back->name, v.name);
        EXPECT_EQ(back->method, v.method);
    }
}

// A tab or line break inside a text would split a field or end the line early, so toLine writes
// each one as a single space. The round trip is therefore lossy here: "a\tb\nc\rd" comes back as
// "a b c d".
TEST(VerdictLine, TabsAndLineBreaksInTextsBecomeSpaces) {
    const auto back = fromLine(toLine(make(Verdict::Knotted, 4, "4\t1", "a\tb\nc\rd")));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->name, "4 1");
    EXPECT_EQ(back->method, "a b c d");
}

TEST(VerdictLine, RefusesWhatIsNotAVerdict) {
    // Every line here must give no value. These cover a field count other than four, a kind word
    // in the wrong case or not known, and a count that is empty, not all digits, below -1 or too
    // large. A second line after the first is also refused.
    const char* bad[] = {
        "",
        "\n",
        "knotted",
        "knotted\t3\t3_1",                 // three fields
        "knotted\t3\t3_1\tm\textra",       // five fields
        "Knotted\t3\t3_1\tm",              // kind is case-sensitive
        "tangled\t3\t\tm",                 // unknown kind
        "knotted\t\t\tm",                  // no number
        "knotted\tthree\t\tm",
        "knotted\t3x\t\tm",
        "knotted\t-2\t\tm",
        "knotted\t99999999999\t\tm",       // out of range
        "knotted\t3\t\tm\nunknot\t0\t\tm", // two lines
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(fromLine(line).has_value());
    }
}

// kindFromWord must undo kindWord for all four kinds, and no two kinds may share a word. Otherwise
// a line could read back as the wrong kind.
TEST(VerdictWords, KindWordsAreDistinctAndReadBack) {
    const Verdict::Kind kinds[] = {Verdict::Unknot, Verdict::Knotted, Verdict::NotPlanar, Verdict::Undecided};
    for (auto k : kinds) {
        EXPECT_EQ(kindFromWord(kindWord(k)), k);
        for (auto other : kinds)
            if (other != k) {
                EXPECT_NE(kindWord(k), kindWord(other));
            }
    }
    EXPECT_FALSE(kindFromWord("").has_value());
}

// Each case gives substrings that describe's text must contain and others it must not. In the
// first case, 3_1 is shown as "trefoil (3_1)", and the third case's empty name gives "not
// identified" with no "_". An unknot with 95 crossings left that is not unravelled says the moves
// did not finish. The method text appears in the sentence.
TEST(VerdictDescribe, SaysWhatTheResearcherNeeds) {
    struct Case {
        Verdict v;
        bool unravelled;
        std::vector<std::string> contains;
        std::vector<std::string> lacks;
    };
    const Case cases[] = {
        {make(Verdict::Knotted, 3, "3_1", "its Jones polynomial is not 1"), false,
         {"Knotted", "trefoil (3_1)", "only a weave change can help", "Jones"}, {"Unknot"}},
        {make(Verdict::Knotted, 8, "8_19", "m"), false, {"Knotted", "8_19", "weave change"}, {"trefoil"}},
        {make(Verdict::Knotted, 95, "", "m"), false, {"Knotted", "not identified", "weave change"}, {"_"}},
        {make(Verdict::Unknot, 95, "", "its knot group is infinite cyclic"), false,
         {"Unknot", "these moves did not finish it", "without any weave change", "infinite cyclic"}, {"Knotted"}},
        {make(Verdict::Unknot, 0, "", "m"), true, {"Unknot"}, {"did not finish"}},
        {make(Verdict::NotPlanar, -1, "", "m"), false, {"Not planar", "plane"}, {"Knotted", "Unknot"}},
        {make(Verdict::Undecided, -1, "", "gave up after the time limit of 10000 ms"), false,
         {"Undecided", "time limit"}, {"Knotted", "Unknot"}},
    };
    for (const Case& c : cases) {
        const std::string text = describe(c.v, c.unravelled);
        SCOPED_TRACE(text);
        // The text is for a single line in the window, so it may hold no newline at all.
        EXPECT_EQ(text.find('\n'), std::string::npos);
        // Streaming s names the substring that is missing or unwanted when a check fails.
        for (const auto& s : c.contains) EXPECT_NE(text.find(s), std::string::npos) << s;
        for (const auto& s : c.lacks) EXPECT_EQ(text.find(s), std::string::npos) << s;
    }
}

}  // namespace
}  // namespace cw::topology
