// The geometry of a traced string: a polyline laid over a picture, its
// crossings with itself found exactly, numbered in the order the string first
// meets them, and the sequence read off it. Places that are not a proper
// crossing of two segments are refused with the indices of what meets there.
// Standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cw::tracing {

struct Vec {
    double x = 0;
    double y = 0;
    bool operator==(const Vec&) const = default;
};

// Coordinates are snapped to a grid of this many steps a unit before any
// test, so every test is exact on integers.
inline constexpr double kGridSteps = 64.0;
// The largest coordinate (in absolute value) taken.
inline constexpr double kMaxCoordinate = 1000000.0;

// Which segment is on top at a crossing of segments i < j: `top` is i or j.
struct OverEntry {
    int i = 0;
    int j = 0;
    int top = 0;
    bool operator==(const OverEntry&) const = default;
};

enum class ProblemKind {
    TooFewPoints,
    BadCoordinate,     // not a finite number within range
    ZeroLength,        // consecutive points at the same place
    SamePlace,         // two points of the string at the same place
    TriplePoint,       // three or more strands through one point
    Overlap,           // collinear segments sharing more than a point
    PointOnSegment,    // a point of the string lies on another segment, the string passing through
    Touch,             // segments touch without crossing
    TooManyCrossings,  // more than kMaxFound: the search stops
};

// The most crossings looked for; a string with more is refused.
inline constexpr int kMaxFound = 100000;

// A place that is not a proper crossing. `points` and `segments` name what
// meets there; `at` is where to mark it.
struct Problem {
    ProblemKind kind = ProblemKind::TooFewPoints;
    std::vector<int> points;
    std::vector<int> segments;
    Vec at;
    std::string reason;  // one line, naming the indices
};

enum class Weave { Unknown, FirstOver, SecondOver };

struct Crossing {
    int label = 0;       // 1, 2, ... in the order first met from point 0
    int first = 0;       // the segment of the first pass (the smaller index)
    int second = 0;      // the segment of the second pass
    Vec at;              // approximately, for drawing
    double alongFirst = 0;   // where on each segment, 0..1 from its start
    double alongSecond = 0;
    Weave weave = Weave::Unknown;
};

// One term of the sequence: a pass through a crossing.
struct Pass {
    int crossing = 0;  // index into Tracing::crossings
    int segment = 0;
    bool firstPass = false;
};

struct Tracing {
    std::vector<Crossing> crossings;  // in label order
    std::vector<Pass> passes;         // in travel order, two per crossing
    std::vector<Problem> problems;    // empty when every meeting is a proper crossing
    // The sequence: `n` over, `-n` under, `?n` not known, single spaces.
    std::string sequence() const;
    // The signed terms; only meaningful when every crossing is known.
    std::vector<int> terms() const;
    bool allKnown() const;
    int unknownCount() const;
    // The crossing of segments a and b (either order), or -1.
    int crossingOf(int a, int b) const;
};

// Finds the crossings of the polyline through `points` (closed: the last
// point joins the first) and reads the sequence, with `over` giving the
// known weaves. An entry of `over` that names no crossing is ignored here
// (see checkOver). With problems, `crossings` and `passes` are empty.
Tracing trace(const std::vector<Vec>& points, const std::vector<OverEntry>& over, bool closed = true);

// The first entry of `over` that names no crossing of `t`, or is given
// twice, as a one-line message; nothing when all are fine.
std::optional<std::string> checkOver(const Tracing& t, const std::vector<OverEntry>& over);

// Only the pairs of segments that cross, for measuring: the number of
// crossings, or -1 when there is a problem.
int countCrossings(const std::vector<Vec>& points);

// Thins a stroke to a polyline whose points lie within `tolerance` of it
// (Ramer-Douglas-Peucker); keeps the first and last points.
std::vector<Vec> thin(const std::vector<Vec>& stroke, double tolerance);

}  // namespace cw::tracing
