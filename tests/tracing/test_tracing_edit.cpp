// The edits of a traced string as values: segment maps, weaves carried over
// when points are inserted, moved and deleted (a segment carrying two
// crossings split, a point beside a crossing removed, the end of an open
// string cut off), the loop closed and opened, weaves cycled, freehand
// strokes, what lies under a place, and the status line.
#include "tracing/tracing_edit.h"

#include "tests/tracing/geometry_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace cw::tracing {
namespace {

// A loop whose first segment, along y = 0 from x = 0 to 10, is crossed by
// segment 5 at x = 3 (crossing 1) and by segment 3 at x = 7 (crossing 2).
const std::vector<Vec> kTwoOnOne = {{0, 0}, {10, 0}, {10, 4}, {7, 4}, {7, -3}, {3, -3}, {3, 4}, {0, 4}};
// Segment 0 over at crossing 1, segment 3 over at crossing 2.
const std::vector<OverEntry> kTwoOnOneOver = {{0, 5, 0}, {0, 3, 3}};
const std::string kTwoOnOneSequence = "1 -2 2 -1";

TraceState loop(std::vector<Vec> points, std::vector<OverEntry> over = {}, bool closed = true) {
    return TraceState{std::move(points), closed, std::move(over)};
}

std::vector<OverEntry> sorted(std::vector<OverEntry> over) {
    std::sort(over.begin(), over.end(), [](const OverEntry& a, const OverEntry& b) {
        return std::tie(a.i, a.j, a.top) < std::tie(b.i, b.j, b.top);
    });
    return over;
}

std::string sequenceOf(const TraceState& s) { return traceOf(s).sequence(); }

TEST(TracingEdit, TheFigureOfTheseTestsIsWhatTheySay) {
    const Tracing t = traceOf(loop(kTwoOnOne, kTwoOnOneOver));
    ASSERT_TRUE(t.problems.empty());
    ASSERT_EQ(t.crossings.size(), 2u);
    EXPECT_EQ(t.crossings[0].first, 0);
    EXPECT_EQ(t.crossings[0].second, 5);
    EXPECT_EQ(t.crossings[1].second, 3);
    EXPECT_EQ(t.sequence(), kTwoOnOneSequence);
}

struct MapCase {
    const char* name;
    SegmentMap map;
    SegmentMap expected;
};

TEST(TracingEdit, SegmentMaps) {
    const std::vector<MapCase> cases = {
        {"insert in the middle", mapForInsert(4, 1), {{0}, {1, 2}, {3}, {4}}},
        {"insert after the last point", mapForInsert(3, 2), {{0}, {1}, {2, 3}}},
        {"delete inside a loop", mapForDelete(5, true, 2), {{0}, {1}, {1}, {2}, {3}}},
        {"delete the first point of a loop", mapForDelete(5, true, 0), {{3}, {0}, {1}, {2}, {3}}},
        {"delete the last point of a loop", mapForDelete(5, true, 4), {{0}, {1}, {2}, {3}, {3}}},
        {"delete inside an open string", mapForDelete(5, false, 2), {{0}, {1}, {1}, {2}, {}}},
        {"delete the start of an open string", mapForDelete(5, false, 0), {{}, {0}, {1}, {2}, {}}},
        {"delete the end of an open string", mapForDelete(5, false, 4), {{0}, {1}, {2}, {}, {}}},
        {"move in a loop", mapForMove(4, true), {{0, 3, 1}, {1, 0, 2}, {2, 1, 3}, {3, 2, 0}}},
        {"move in an open string", mapForMove(4, false), {{0, 1}, {1, 0, 2}, {2, 1}}},
        {"move a lone point", mapForMove(1, false), {}},
    };
    for (const MapCase& c : cases) EXPECT_EQ(c.map, c.expected) << c.name;
}

struct CarryCase {
    const char* name;
    TraceState before;
    // The edit, as a function of the state before.
    std::optional<TraceState> (*edit)(const TraceState&);
    std::vector<Vec> points;        // after
    bool closed;                    // after
    std::vector<OverEntry> over;    // after, in any order
    std::string sequence;           // after
};

TEST(TracingEdit, WeavesAreCarriedOver) {
    const TraceState two = loop(kTwoOnOne, kTwoOnOneOver);
    auto with = [](std::vector<Vec> pts, size_t at, Vec p) {
        pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(at), p);
        return pts;
    };
    auto without = [](std::vector<Vec> pts, size_t at) {
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(at));
        return pts;
    };
    const std::vector<CarryCase> cases = {
        // Between the two crossings: each half keeps its own.
        {"insert between two crossings on a segment", two, [](const TraceState& s) { return insertPoint(s, 0, {5, 0}); },
         with(kTwoOnOne, 1, {5, 0}), true, {{0, 6, 0}, {1, 4, 4}}, kTwoOnOneSequence},
        // Before both: neither stays on the first half, both go to the second.
        {"insert before two crossings on a segment", two, [](const TraceState& s) { return insertPoint(s, 0, {1, 0}); },
         with(kTwoOnOne, 1, {1, 0}), true, {{1, 6, 1}, {1, 4, 4}}, kTwoOnOneSequence},
        {"insert off the line, after both", two, [](const TraceState& s) { return insertPoint(s, 0, {9, 1}); },
         with(kTwoOnOne, 1, {9, 1}), true, {{0, 6, 0}, {0, 4, 4}}, kTwoOnOneSequence},
        // Segments 3 and 4 become one, still crossing segment 0; 5 becomes 4.
        {"delete a point the crossing survives", two, [](const TraceState& s) { return deletePoint(s, 4); },
         without(kTwoOnOne, 4), true, {{0, 4, 0}, {0, 3, 3}}, kTwoOnOneSequence},
        // Moving point 5 above the line: crossing 1 slides from segment 5 onto 4.
        {"move a point so a crossing slides to the segment before", two,
         [](const TraceState& s) { return movePoint(s, 5, {3, 1}); },
         std::vector<Vec>{{0, 0}, {10, 0}, {10, 4}, {7, 4}, {7, -3}, {3, 1}, {3, 4}, {0, 4}}, true,
         {{0, 4, 0}, {0, 3, 3}}, kTwoOnOneSequence},
        {"move a point along, the crossings stay", two, [](const TraceState& s) { return movePoint(s, 2, {11, 5}); },
         std::vector<Vec>{{0, 0}, {10, 0}, {11, 5}, {7, 4}, {7, -3}, {3, -3}, {3, 4}, {0, 4}}, true,
         kTwoOnOneOver, kTwoOnOneSequence},
        // An open string: cutting off its first point takes segment 0 and
        // both its crossings with it.
        {"delete the start of an open string", loop(kTwoOnOne, kTwoOnOneOver, false),
         [](const TraceState& s) { return deletePoint(s, 0); }, without(kTwoOnOne, 0), false, {}, ""},
        {"delete the end of an open string", loop(kTwoOnOne, kTwoOnOneOver, false),
         [](const TraceState& s) { return deletePoint(s, 7); }, without(kTwoOnOne, 7), false, kTwoOnOneOver,
         kTwoOnOneSequence},
        // A loop of three points opens when one goes.
        {"delete a point of a triangle", loop({{0, 0}, {4, 0}, {0, 4}}),
         [](const TraceState& s) { return deletePoint(s, 1); }, {{0, 0}, {0, 4}}, false, {}, ""},
        // The figure eight: its only crossing is at (1, 1), on segments 0 and 2.
        {"insert in the eight, crossing kept", loop(kEight, {{0, 2, 2}}),
         [](const TraceState& s) { return insertPoint(s, 2, {1.5, 0.5}); },
         {{0, 0}, {2, 2}, {2, 0}, {1.5, 0.5}, {0, 2}}, true, {{0, 3, 3}}, "-1 1"},
    };
    for (const CarryCase& c : cases) {
        const auto after = c.edit(c.before);
        ASSERT_TRUE(after) << c.name;
        EXPECT_EQ(after->points, c.points) << c.name;
        EXPECT_EQ(after->closed, c.closed) << c.name;
        EXPECT_EQ(sorted(after->over), sorted(c.over)) << c.name;
        EXPECT_EQ(sequenceOf(*after), c.sequence) << c.name;
    }
}

TEST(TracingEdit, APointBesideACrossingComesAndGoesWithTheWeave) {
    // A point a hundredth beside crossing 1, then deleted: the weaves are as
    // they were, through both edits.
    const TraceState two = loop(kTwoOnOne, kTwoOnOneOver);
    for (const double x : {2.99, 3.01}) {
        const auto inserted = insertPoint(two, 0, {x, 0});
        ASSERT_TRUE(inserted) << x;
        EXPECT_EQ(sequenceOf(*inserted), kTwoOnOneSequence) << x;
        const auto deleted = deletePoint(*inserted, 1);
        ASSERT_TRUE(deleted) << x;
        EXPECT_EQ(deleted->points, two.points) << x;
        EXPECT_EQ(sorted(deleted->over), sorted(two.over)) << x;
    }
}

TEST(TracingEdit, APointOnACrossingLeavesNoWeave) {
    // A point on the crossing itself: the string is refused there, so no
    // crossing is left to keep a weave, this one's or the other's.
    const auto onIt = insertPoint(loop(kTwoOnOne, kTwoOnOneOver), 0, {3, 0});
    ASSERT_TRUE(onIt);
    const Tracing t = traceOf(*onIt);
    ASSERT_FALSE(t.problems.empty());
    EXPECT_EQ(t.problems.front().kind, ProblemKind::PointOnSegment);
    EXPECT_TRUE(onIt->over.empty());
}

TEST(TracingEdit, CarryOverDropsWhatNamesNoSegment) {
    const TraceState two = loop(kTwoOnOne);
    const SegmentMap same = mapForMove(8, true);
    const std::vector<OverEntry> over = {{0, 5, 0}, {-1, 3, 3}, {0, 9, 0}, {2, 6, 2}};
    // Only the first names segments in the map that cross.
    EXPECT_EQ(carryOver(over, same, two), (std::vector<OverEntry>{{0, 5, 0}}));
    // Two entries for one crossing: the first keeps it.
    EXPECT_EQ(carryOver({{0, 5, 5}, {0, 5, 0}}, same, two), (std::vector<OverEntry>{{0, 5, 5}}));
    // A map with the segment gone.
    SegmentMap gone = same;
    gone[5].clear();
    EXPECT_TRUE(carryOver({{0, 5, 0}}, gone, two).empty());
}

struct RefusedCase {
    const char* name;
    std::optional<TraceState> result;
};

TEST(TracingEdit, EditsThatDoNotApply) {
    const TraceState open = loop(kTwoOnOne, {}, false);
    const TraceState closed = loop(kTwoOnOne, kTwoOnOneOver);
    const Tracing t = traceOf(closed);
    const std::vector<RefusedCase> cases = {
        {"add to a closed loop", addPoint(closed, {20, 20}, 0.1)},
        {"add within a step of the last point", addPoint(open, {0.05, 4}, 0.1)},
        {"close a closed loop", closeLoop(closed)},
        {"close two points", closeLoop(loop({{0, 0}, {1, 0}}, {}, false))},
        {"insert before the first segment", insertPoint(closed, -1, {5, 0})},
        {"insert past the last point", insertPoint(closed, 8, {5, 0})},
        {"move a point that is not there", movePoint(closed, 8, {5, 5})},
        {"delete a point that is not there", deletePoint(closed, -1)},
        {"cycle a crossing that is not there", cycleWeave(closed, t, 2)},
        {"stroke on a closed loop", addStroke(closed, {{20, 20}, {30, 30}}, {0.3, 0.7, 0.1})},
        {"empty stroke", addStroke(open, {}, {0.3, 0.7, 0.1})},
    };
    for (const RefusedCase& c : cases) EXPECT_FALSE(c.result) << c.name;
}

TEST(TracingEdit, AddingAndClosing) {
    TraceState s;
    for (const Vec p : kEight) {
        const auto next = addPoint(s, p, 0.1);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->points.back(), p);
        EXPECT_FALSE(next->closed);
        s = *next;
    }
    // Open, the eight already crosses itself; closing adds the last segment.
    EXPECT_EQ(sequenceOf(s), "?1 ?1");
    const auto closed = closeLoop(s);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->closed);
    EXPECT_EQ(closed->points, s.points);
    EXPECT_EQ(segmentCount(s), 3);
    EXPECT_EQ(segmentCount(*closed), 4);
    EXPECT_EQ(segmentCount(TraceState{}), 0);
}

TEST(TracingEdit, CyclingAWeaveGoesRound) {
    TraceState s = loop(kTwoOnOne);
    // Not known, first pass over, second pass over, not known; the other
    // crossing untouched throughout.
    const std::vector<std::pair<Weave, std::string>> steps = {
        {Weave::FirstOver, "1 ?2 ?2 -1"}, {Weave::SecondOver, "-1 ?2 ?2 1"}, {Weave::Unknown, "?1 ?2 ?2 ?1"}};
    for (const auto& [weave, sequence] : steps) {
        const auto next = cycleWeave(s, traceOf(s), 0);
        ASSERT_TRUE(next);
        s = *next;
        EXPECT_EQ(traceOf(s).crossings[0].weave, weave);
        EXPECT_EQ(traceOf(s).crossings[1].weave, Weave::Unknown);
        EXPECT_EQ(sequenceOf(s), sequence);
        EXPECT_LE(s.over.size(), 1u);
    }
}

TEST(TracingEdit, FreehandStrokes) {
    const StrokeTolerance tol{0.3, 0.7, 0.1};
    // A square drawn in many small steps, ending back on its start: four corners, closed.
    std::vector<Vec> square;
    for (int k = 0; k < 10; ++k) square.push_back({k * 1.0, 0});
    for (int k = 0; k < 10; ++k) square.push_back({10, k * 1.0});
    for (int k = 0; k < 10; ++k) square.push_back({10 - k * 1.0, 10});
    for (int k = 0; k < 10; ++k) square.push_back({0, 10 - k * 1.0});
    square.push_back({0.2, 0.1});
    const auto closed = addStroke(TraceState{}, square, tol);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->closed);
    EXPECT_EQ(closed->points, (std::vector<Vec>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));

    // Ending away from the start: left open, the end kept.
    const std::vector<Vec> corner(square.begin(), square.begin() + 16);
    const auto open = addStroke(TraceState{}, corner, tol);
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->closed);
    EXPECT_EQ(open->points, (std::vector<Vec>{{0, 0}, {10, 0}, {10, 5}}));

    // From the end of a string: its first point closes it; a first point
    // within a step of the string's end is not taken twice.
    const TraceState started = loop({{0, 0}, {10, 0}}, {}, false);
    const auto finished = addStroke(started, {{10.05, 0}, {10, 10}, {0, 10}, {0.3, 0.3}}, tol);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->closed);
    EXPECT_EQ(finished->points, (std::vector<Vec>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));

    // Too few points to close: left open even on the start.
    const auto tiny = addStroke(TraceState{}, {{0, 0}, {5, 0}, {0.2, 0.1}}, tol);
    ASSERT_TRUE(tiny);
    EXPECT_FALSE(tiny->closed);
    EXPECT_EQ(tiny->points, (std::vector<Vec>{{0, 0}, {5, 0}, {0.2, 0.1}}));
}

struct UnderCase {
    const char* name;
    Vec at;
    Under expected;
};

TEST(TracingEdit, WhatLiesUnderAPlace) {
    const TraceState two = loop(kTwoOnOne);
    const Tracing t = traceOf(two);
    const Reach reach{0.7, 0.8, 0.5};
    const std::vector<UnderCase> cases = {
        {"a crossing on two segments", {3.1, 0.05}, {-1, 0, 0}},
        {"the other crossing", {6.8, -0.1}, {-1, 1, 0}},
        {"a corner: the nearer segment", {10.2, 0.1}, {1, -1, 1}},
        {"a segment only", {5, 0.3}, {-1, -1, 0}},
        {"beyond every reach", {5, 2}, {-1, -1, -1}},
        {"a point at its exact place", {7, 4}, {3, -1, 3}},
    };
    for (const UnderCase& c : cases) {
        const Under u = under(two, t, c.at, reach);
        EXPECT_EQ(u.point, c.expected.point) << c.name;
        EXPECT_EQ(u.crossing, c.expected.crossing) << c.name;
        EXPECT_EQ(u.segment, c.expected.segment) << c.name;
    }
}

TEST(TracingEdit, APointNearACrossingTheNearerTakesIt) {
    // Segment 0 split at (6, 0): crossing 1 lies exactly half way along the
    // new segment 0, at (3, 0); point 1 is 3 from it.
    const auto split = insertPoint(loop(kTwoOnOne), 0, {6, 0});
    ASSERT_TRUE(split);
    const Tracing t = traceOf(*split);
    ASSERT_EQ(t.crossings[0].at, (Vec{3, 0}));
    const Reach reach{4, 4, 0.5};
    struct Case {
        double x;
        int point;
        int crossing;
    };
    for (const Case c : {Case{4.25, -1, 0}, Case{4.5, -1, 0}, Case{4.75, 1, -1}, Case{6.25, 1, -1}}) {
        const Under u = under(*split, t, {c.x, 0}, reach);
        EXPECT_EQ(u.point, c.point) << c.x;
        EXPECT_EQ(u.crossing, c.crossing) << c.x;
    }
}

// A loop along y = 0 from x = 0 to `teeth` + 1, back above it and down
// across it in a zigzag of 2 * `teeth` segments, each crossing it once.
TraceState comb(int teeth) {
    TraceState s;
    s.closed = true;
    s.points = {{0, 0}, {teeth + 1.0, 0}, {teeth + 1.0, 2}};
    for (int k = 0; k < teeth; ++k) {
        const double x = teeth - k;
        s.points.push_back({x, 1});
        s.points.push_back({x - 0.5, -1});
    }
    s.points.push_back({0.25, 1});
    s.points.push_back({-1, 2});
    return s;
}

struct StatusCase {
    const char* name;
    TraceState state;
    std::string line;
    bool usable;
    bool marked;
};

TEST(TracingEdit, StatusLine) {
    TraceState known = comb(kMaxUsableCrossings / 2);
    for (const Crossing& c : traceOf(known).crossings) known.over.push_back({c.first, c.second, c.first});
    const int many = kMaxUsableCrossings / 2 + 1;
    const std::vector<StatusCase> cases = {
        {"nothing yet", TraceState{}, "Click to lay the string point by point, in travel order", false, false},
        {"two points", loop({{0, 0}, {1, 0}}, {}, false),
         "Click to lay the string point by point, in travel order", false, false},
        {"open, three points", loop(kEight, {}, false), "Close the loop: click the first point or press Enter", false,
         false},
        {"a plain loop", loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), "No crossings yet", false, false},
        {"none known", loop(kTwoOnOne), "2 of 2 crossings not known: click each to choose which pass is over", false,
         true},
        {"one known", loop(kTwoOnOne, {{0, 3, 0}}),
         "1 of 2 crossings not known: click each to choose which pass is over", false, true},
        {"all known", loop(kTwoOnOne, kTwoOnOneOver), "2 crossings, all known", true, false},
        {"a touch", loop({{0, 0}, {4, 0}, {4, 2}, {2, 0}, {1, 2}}),
         "Not a proper crossing: the string touches segment 0 at point 3 without crossing it", false, false},
        {"two places", loop({{0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 1}}),
         "Not a proper crossing: points 0 and 1 are at the same place (segment 0 has no length) (and 1 more places)",
         false, false},
        {"as many as may be used, all known", known,
         std::to_string(kMaxUsableCrossings) + " crossings, all known", true, false},
        {"too many", comb(many),
         "More than " + std::to_string(kMaxUsableCrossings) + " crossings (" + std::to_string(2 * many) + ")", false,
         false},
    };
    for (const StatusCase& c : cases) {
        const Tracing t = traceOf(c.state);
        EXPECT_EQ(statusLine(c.state, t), c.line) << c.name;
        EXPECT_EQ(usable(c.state, t), c.usable) << c.name;
        EXPECT_EQ(markedUsable(c.state, t), c.marked) << c.name;
    }
}

}  // namespace
}  // namespace cw::tracing
