// The geometry of a traced string: a polyline laid over a picture, its
// crossings with itself found exactly, numbered in the order the string first
// meets them, and the sequence read off it. Places that are not a proper
// crossing of two segments are refused with the indices of what meets there.
//
// Every decision (which segments cross, in which order along a segment, and
// whether points coincide, a point lies on a segment, three strands meet or
// segments overlap) is exact on the coordinates as decimals: a coordinate
// given as text is the decimal the text writes; a coordinate given as a
// double is the shortest decimal that reads back as that double (the form a
// tracing file is written in, so a number written with up to 15 significant
// digits is that number). Tests run in doubles with a proven error bound and
// fall back to whole numbers (the decimals scaled to a common power of ten,
// in 64-bit or GMP integers) only when the bound leaves the sign open.
// Standard library and GMP.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::tracing {

struct Vec {
    double x = 0;
    double y = 0;
    bool operator==(const Vec&) const = default;
};

// The largest coordinate (in absolute value) taken.
inline constexpr double kMaxCoordinate = 1000000.0;
// The most decimal places a written coordinate may have (below the smallest
// double, so every double is taken).
inline constexpr int kMaxDecimals = 400;

// A point as a file writes it: its two coordinates in JSON's number form
// ("12", "-0.03125", "1.5e3"), taken exactly as decimals.
struct WrittenPoint {
    std::string x;
    std::string y;
    bool operator==(const WrittenPoint&) const = default;
};

// Which segment is on top at a crossing of segments i < j: `top` is i or j.
struct OverEntry {
    int i = 0;
    int j = 0;
    int top = 0;
    bool operator==(const OverEntry&) const = default;
};

enum class ProblemKind {
    TooFewPoints,
    BadCoordinate,     // not a finite number within range, or too many decimals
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
// Each point is taken as the shortest decimal that reads back as its doubles.
Tracing trace(const std::vector<Vec>& points, const std::vector<OverEntry>& over, bool closed = true);

// As trace, with each coordinate the decimal its text writes exactly (JSON's
// number form). A text that is not such a number, lies outside
// +-kMaxCoordinate or has more than kMaxDecimals decimal places is a
// BadCoordinate problem. Places are marked at the nearest doubles.
Tracing traceWritten(const std::vector<WrittenPoint>& points, const std::vector<OverEntry>& over,
                     bool closed = true);

// The double nearest to a coordinate written in JSON's number form, or
// nothing when the text is not such a number or beyond the doubles' range.
std::optional<double> readCoordinate(std::string_view text);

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
