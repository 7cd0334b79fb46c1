// The small figures the geometry's tests share: sequences read off them and
// the places they are refused at, in whole numbers and simple decimals.
#pragma once

#include "tracing/geometry.h"

#include <string>
#include <vector>

namespace cw::tracing {

// A trefoil as a hexagon: segments 0-3, 1-4 and 2-5 cross.
inline const std::vector<Vec> kTrefoil = {{0, -100}, {260, 150}, {-87, 50}, {0, -300}, {87, 50}, {-260, 150}};
// A figure eight curve: segments 0 and 2 cross at (1, 1).
inline const std::vector<Vec> kEight = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
// A large loop with a small curl on its bottom side.
inline const std::vector<Vec> kCurl = {{0, 0}, {6, 0}, {6, -2}, {4, -2}, {4, 3}, {10, 3}, {10, 10}, {0, 10}};
// A loop with two curls.
inline const std::vector<Vec> kTwoCurls = {{0, 0},  {6, 0},  {6, -2}, {4, -2}, {4, 3},
                                           {14, 3}, {14, -2}, {12, -2}, {12, 6}, {18, 6}, {18, 10}, {0, 10}};

struct SequenceCase {
    const char* name;
    std::vector<Vec> points;
    std::vector<OverEntry> over;
    std::string sequence;
};

// Figures read without a problem, with the sequence each gives.
inline const std::vector<SequenceCase> kSequenceCases = {
    SequenceCase{"eightUnknown", kEight, {}, "?1 ?1"},
    SequenceCase{"eightFirstOver", kEight, {{0, 2, 0}}, "1 -1"},
    SequenceCase{"eightSecondOver", kEight, {{0, 2, 2}}, "-1 1"},
    SequenceCase{"curl", kCurl, {{0, 3, 3}}, "-1 1"},
    SequenceCase{"twoCurls", kTwoCurls, {{0, 3, 0}, {4, 7, 7}}, "1 -1 -2 2"},
    SequenceCase{"twoCurlsOneKnown", kTwoCurls, {{4, 7, 4}}, "?1 ?1 2 -2"},
    SequenceCase{"trefoilUnknown", kTrefoil, {}, "?1 ?2 ?3 ?1 ?2 ?3"},
    SequenceCase{"trefoilAlternating", kTrefoil, {{0, 3, 0}, {1, 4, 4}, {2, 5, 2}}, "1 -2 3 -1 2 -3"},
    SequenceCase{"trefoilMixed", kTrefoil, {{0, 3, 3}, {1, 4, 1}}, "-1 2 ?3 1 -2 ?3"},
    SequenceCase{"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}, ""},
    // decimals, exact in binary and not
    SequenceCase{"eightDecimals", {{0.25, 0.5}, {2.75, 2.5}, {2.75, 0.5}, {0.25, 2.5}}, {{0, 2, 0}}, "1 -1"},
    // points a thousandth apart are apart
    SequenceCase{"closeButApart", {{0, 0}, {1, 0}, {1.001, 0.001}, {0, 1}}, {}, ""}
};

struct ProblemCase {
    const char* name;
    std::vector<Vec> points;
    ProblemKind kind;
    std::vector<int> pointIndices;
    std::vector<int> segmentIndices;
    std::string reason;
};

// Figures refused for what meets at one place, with the first reason given.
inline const std::vector<ProblemCase> kPlaneProblemCases = {
    ProblemCase{"zeroLength", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}, ProblemKind::ZeroLength, {1, 2}, {1},
                "points 1 and 2 are at the same place (segment 1 has no length)"},
    ProblemCase{"closingZeroLength", {{0, 0}, {1, 0}, {0, 1}, {0, 0}}, ProblemKind::ZeroLength, {0, 3}, {3},
                "points 0 and 3 are at the same place (segment 3 has no length)"},
    ProblemCase{"samePlace", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}, ProblemKind::SamePlace, {2, 5}, {},
                "points 2 and 5 are at the same place"},
    ProblemCase{"threeStrands", {{-2, 0}, {2, 0}, {2, 2}, {-2, -2}, {0, -3}, {0, 3}}, ProblemKind::TriplePoint, {},
                {0, 2, 4}, "three or more strands pass through one point (segments 0, 2 and 4)"},
    ProblemCase{"overlap", {{0, 0}, {4, 0}, {4, 2}, {3, 0}, {1, 0}, {1, 2}}, ProblemKind::Overlap, {}, {0, 3},
                "segments 0 and 3 overlap along a line"},
    ProblemCase{"overlapApart", {{0, 0}, {4, 0}, {4, 2}, {5, 2}, {5, -1}, {2, -1}, {3, 0}, {6, 0}, {6, 4}, {0, 4}},
                ProblemKind::Overlap, {}, {0, 6}, "segments 0 and 6 overlap along a line"},
    ProblemCase{"foldsBack", {{0, 0}, {4, 0}, {2, 0}}, ProblemKind::Overlap, {}, {0, 1},
                "segments 0 and 1 overlap along a line"},
    ProblemCase{"foldsBackLater", {{0, 0}, {4, 0}, {4, 4}, {4, 2}, {0, 4}}, ProblemKind::Overlap, {}, {1, 2},
                "segments 1 and 2 overlap along a line"},
    ProblemCase{"pointOnSegment", {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 0}, {2, -2}, {0, -2}},
                ProblemKind::PointOnSegment, {4}, {0}, "point 4 lies on segment 0"},
    ProblemCase{"touch", {{0, 0}, {4, 0}, {4, 2}, {2, 0}, {1, 2}}, ProblemKind::Touch, {3}, {0},
                "the string touches segment 0 at point 3 without crossing it"}
};

}  // namespace cw::tracing
