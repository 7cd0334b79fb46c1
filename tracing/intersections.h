// The search for the crossings of a traced string: the exact tests on its
// points (a filter in doubles with a proven error bound, whole numbers where
// it leaves the sign open), the pairs of segments worth testing, each pair's
// meeting, and the crossings sorted along each segment, or the places that
// are not a proper crossing. Used only inside the tracing geometry.
// Standard library and GMP.
#pragma once

#include "tracing/decimal.h"
#include "tracing/geometry.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace cw::tracing::detail {

// The unit roundoff of doubles.
constexpr double kUnit = 0x1p-53;
// Covers what underflow may lose: products below this lose their last bits.
constexpr double kTiny = 1e-280;

// An orientation: its exact sign, the value in doubles and a bound on how far
// the exact value lies from it.
struct Orientation {
    int sign = 0;
    double value = 0;
    double error = 0;
};

// Where a crossing lies along a segment, 0..1 from its start: certainly in
// [lo, hi]; `mid` for drawing.
struct Along {
    double lo = 0;
    double hi = 1;
    double mid = 0.5;
};

// The points of a string under test, the exact tests on them and the
// problems found so far.
struct Builder {
    const std::vector<Vec>& pts;  // the nearest doubles
    bool closed;
    bool written = false;  // the exact values were given: equal doubles may still differ
    int n = 0;
    int m = 0;  // segments
    std::vector<Problem> problems;
    WholeCoordinates whole;

    // Tests `points` (kept by reference: they outlive the builder), as a loop
    // when `isClosed`; n, and m before the search, are set by the caller.
    Builder(const std::vector<Vec>& points, bool isClosed) : pts(points), closed(isClosed) {}

    // Point `point` in doubles, and its coordinate `axis` (0: x, 1: y).
    Vec at(int point) const { return pts[static_cast<size_t>(point)]; }
    double coord(int point, int axis) const { return axis == 0 ? at(point).x : at(point).y; }
    // The points segment s runs from and to.
    int startOf(int s) const { return s; }
    int endOf(int s) const { return (s + 1) % n; }
    // Whether segments a and b follow each other along the string.
    bool adjacent(int a, int b) const {
        if (a > b) std::swap(a, b);
        return b == a + 1 || (closed && a == 0 && b == m - 1);
    }

    // The coordinates as whole numbers; unless given, made when first asked
    // for from the shortest decimals of the doubles.
    WholeCoordinates& exact() {
        if (!whole.ready()) {
            std::vector<Decimal> decimals;
            decimals.reserve(pts.size() * 2);
            for (const Vec& p : pts) {
                decimals.push_back(decimalOf(p.x));
                decimals.push_back(decimalOf(p.y));
            }
            whole.make(std::move(decimals));
        }
        return whole;
    }

    // The sign of coordinate `axis` of point p minus that of point q. The
    // doubles round the decimals monotonically, so they decide unless equal.
    int compareAt(int p, int q, int axis) {
        const double u = coord(p, axis), v = coord(q, axis);
        if (u != v) return u < v ? -1 : 1;
        if (!written) return 0;
        return exact().compare(static_cast<size_t>(2 * p + axis), static_cast<size_t>(2 * q + axis));
    }
    // Whether points p and q are at the same place.
    bool samePlace(int p, int q) { return compareAt(p, q, 0) == 0 && compareAt(p, q, 1) == 0; }
    // An axis along which points p and q (distinct) differ, the longer in doubles.
    int axisOf(int p, int q) {
        const int axis = std::abs(coord(q, 0) - coord(p, 0)) >= std::abs(coord(q, 1) - coord(p, 1)) ? 0 : 1;
        return compareAt(p, q, axis) != 0 ? axis : 1 - axis;
    }

    // The turn from a to b to c. Each double is within kUnit of its decimal
    // (relative) or below kTiny, so the computed determinant lies within
    // about 6 kUnit of the sum below: beyond 8 kUnit its sign is certain.
    Orientation orientation(int a, int b, int c) {
        const Vec A = at(a), B = at(b), C = at(c);
        const double det = (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
        const double size = (std::abs(A.x) + std::abs(B.x)) * (std::abs(A.y) + std::abs(C.y)) +
                            (std::abs(A.y) + std::abs(B.y)) * (std::abs(A.x) + std::abs(C.x));
        const double error = 8 * kUnit * size + kTiny;
        if (det > error) return {1, det, error};
        if (det < -error) return {-1, det, error};
        return {exact().orient(a, b, c), det, error};
    }
    // The sign alone of orientation().
    int turn(int a, int b, int c) { return orientation(a, b, c).sign; }

    // Point p lies on the closed segment from a to b.
    bool onClosedSegment(int p, int a, int b) {
        return turn(a, b, p) == 0 && compareAt(p, a, 0) * compareAt(p, b, 0) <= 0 &&
               compareAt(p, a, 1) * compareAt(p, b, 1) <= 0;
    }

    // Records a problem at `where`; without `reason`, the one line naming the
    // indices is made from the kind.
    void add(ProblemKind kind, std::vector<int> points, std::vector<int> segments, Vec where, std::string reason = {});
    // Sorts the problems by the indices they name and drops repeats.
    void sortProblems();
};

// A proper crossing found: segments a < b, and where along each.
struct Meeting {
    int a = 0, b = 0;  // segments, a < b
    Along ta, tb;      // where along each
};

// Finds the proper crossings of the string in `g` (g.n points, g.closed,
// with g.m set to its segments): true with every crossing in `meetings` and,
// for each segment, the crossings on it in order from its start in `along`
// (indices into `meetings`); false when some place is not a proper crossing,
// the problems left in g.problems.
bool findCrossings(Builder& g, std::vector<Meeting>& meetings, std::vector<std::vector<int>>& along);

}  // namespace cw::tracing::detail
