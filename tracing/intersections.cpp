// The crossings of a traced string, found with tests that are exact on the
// coordinates as decimals: the pairs of segments whose boxes share a cell of
// a grid, each pair's meeting, and the crossings in order along each segment
// (the intervals of the doubles first, whole numbers where they overlap).
#include "tracing/intersections.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <tuple>

namespace cw::tracing::detail {
namespace {

// The parameter |n| / (|n| + |f|) of a crossing, from the orientations of the
// segment's start (n) and end (f) against the other segment.
Along alongOf(const Orientation& n, const Orientation& f) {
    const double a = std::abs(n.value), b = std::abs(f.value);
    const double aLo = std::max(0.0, a - n.error), aHi = a + n.error;
    const double bLo = std::max(0.0, b - f.error), bHi = b + f.error;
    Along t;
    t.lo = aLo > 0 ? aLo / (aLo + bHi) * (1 - 8 * kUnit) : 0.0;
    t.hi = bLo > 0 ? std::min(1.0, aHi / (aHi + bLo) * (1 + 8 * kUnit)) : 1.0;
    t.mid = std::clamp(a + b > 0 ? a / (a + b) : 0.5, t.lo, t.hi);
    return t;
}

std::string joinIndices(const std::vector<int>& v) {
    std::string s;
    for (size_t k = 0; k < v.size(); ++k) {
        if (k > 0) s += k + 1 == v.size() ? " and " : ", ";
        s += std::to_string(v[k]);
    }
    return s;
}

// Calls visit(a, b) once for every pair of non-adjacent segments whose
// bounding boxes share a cell of a uniform grid, until it returns false. The
// cells are found from the doubles, which keep the order of the decimals, so
// boxes that meet exactly share a cell.
template <class Visit>
void candidatePairs(const Builder& g, Visit&& visit) {
    const int m = g.m;
    if (m < 2) return;
    double minX = g.at(0).x, maxX = minX, minY = g.at(0).y, maxY = minY;
    double totalLength = 0;
    for (int s = 0; s < m; ++s) {
        const Vec a = g.at(g.startOf(s)), b = g.at(g.endOf(s));
        minX = std::min({minX, a.x, b.x});
        maxX = std::max({maxX, a.x, b.x});
        minY = std::min({minY, a.y, b.y});
        maxY = std::max({maxY, a.y, b.y});
        totalLength += std::hypot(b.x - a.x, b.y - a.y);
    }
    const double w = maxX - minX, h = maxY - minY;
    double cell = std::max({totalLength / m, std::sqrt(w * h / m), (w + h) * 1e-9});
    if (!(cell > 0)) cell = 1;
    std::int64_t gx = 0, gy = 0;
    for (;;) {
        gx = static_cast<std::int64_t>(w / cell) + 1;
        gy = static_cast<std::int64_t>(h / cell) + 1;
        if (gx * gy <= 4 * static_cast<std::int64_t>(m) + 16) break;
        cell *= 1.5;
    }
    struct Box {
        std::int64_t x0, y0, x1, y1;
    };
    std::vector<Box> boxes(static_cast<size_t>(m));
    auto cx = [&](double x) { return std::min<std::int64_t>(gx - 1, static_cast<std::int64_t>((x - minX) / cell)); };
    auto cy = [&](double y) { return std::min<std::int64_t>(gy - 1, static_cast<std::int64_t>((y - minY) / cell)); };
    // Long segments cover many cells: coarsen the grid until the cells
    // listed stay in proportion to the segments.
    for (;;) {
        std::int64_t listed = 0;
        for (int s = 0; s < m; ++s) {
            const Vec a = g.at(g.startOf(s)), b = g.at(g.endOf(s));
            listed += (cx(std::max(a.x, b.x)) - cx(std::min(a.x, b.x)) + 1) *
                      (cy(std::max(a.y, b.y)) - cy(std::min(a.y, b.y)) + 1);
        }
        if (listed <= 16 * static_cast<std::int64_t>(m) + 1024 || gx * gy == 1) break;
        cell *= 2;
        gx = static_cast<std::int64_t>(w / cell) + 1;
        gy = static_cast<std::int64_t>(h / cell) + 1;
    }
    std::vector<std::int64_t> count(static_cast<size_t>(gx * gy) + 1, 0);
    for (int s = 0; s < m; ++s) {
        const Vec a = g.at(g.startOf(s)), b = g.at(g.endOf(s));
        Box& bx = boxes[static_cast<size_t>(s)];
        bx = {cx(std::min(a.x, b.x)), cy(std::min(a.y, b.y)), cx(std::max(a.x, b.x)), cy(std::max(a.y, b.y))};
        for (auto y = bx.y0; y <= bx.y1; ++y)
            for (auto x = bx.x0; x <= bx.x1; ++x) ++count[static_cast<size_t>(y * gx + x) + 1];
    }
    std::partial_sum(count.begin(), count.end(), count.begin());
    std::vector<int> cells(static_cast<size_t>(count.back()));
    std::vector<std::int64_t> fill(count.begin(), count.end() - 1);
    for (int s = 0; s < m; ++s) {
        const Box& bx = boxes[static_cast<size_t>(s)];
        for (auto y = bx.y0; y <= bx.y1; ++y)
            for (auto x = bx.x0; x <= bx.x1; ++x) cells[static_cast<size_t>(fill[static_cast<size_t>(y * gx + x)]++)] = s;
    }
    for (std::int64_t c = 0; c < gx * gy; ++c) {
        const std::int64_t x = c % gx, y = c / gx;
        const auto from = count[static_cast<size_t>(c)], to = count[static_cast<size_t>(c) + 1];
        for (auto p = from; p < to; ++p)
            for (auto q = p + 1; q < to; ++q) {
                int a = cells[static_cast<size_t>(p)], b = cells[static_cast<size_t>(q)];
                if (a > b) std::swap(a, b);
                if (g.adjacent(a, b)) continue;
                const Box &ba = boxes[static_cast<size_t>(a)], &bb = boxes[static_cast<size_t>(b)];
                // Only in the first cell the two boxes share.
                if (x != std::max(ba.x0, bb.x0) || y != std::max(ba.y0, bb.y0)) continue;
                if (!visit(a, b)) return;
            }
    }
}

// Segments a and b (not adjacent, all points distinct) meet: a proper
// crossing goes to `out`, anything else to the problems.
void testPair(Builder& g, int a, int b, std::vector<Meeting>& out) {
    const int A = g.startOf(a), B = g.endOf(a), C = g.startOf(b), D = g.endOf(b);
    const Orientation o1 = g.orientation(A, B, C), o2 = g.orientation(A, B, D);
    if (o1.sign * o2.sign > 0) return;
    const Orientation o3 = g.orientation(C, D, A), o4 = g.orientation(C, D, B);
    if (o3.sign * o4.sign > 0) return;
    if (o1.sign != 0 && o2.sign != 0 && o3.sign != 0 && o4.sign != 0) {
        out.push_back({a, b, alongOf(o3, o4), alongOf(o1, o2)});
        return;
    }
    if (o1.sign == 0 && o2.sign == 0) {
        // All four on one line: compare along the axis the line is not
        // perpendicular to.
        const int axis = g.axisOf(A, B);
        auto lower = [&](int p, int q) { return g.compareAt(p, q, axis) <= 0 ? p : q; };
        auto upper = [&](int p, int q) { return g.compareAt(p, q, axis) >= 0 ? p : q; };
        const int lo = upper(lower(A, B), lower(C, D)), hi = lower(upper(A, B), upper(C, D));
        if (g.compareAt(hi, lo, axis) > 0) {
            // Marked half way along the shared stretch.
            const double mid = (g.coord(lo, axis) + g.coord(hi, axis)) / 2;
            const double span = g.coord(B, axis) - g.coord(A, axis);
            const double t = span != 0 ? (mid - g.coord(A, axis)) / span : 0.5;
            const Vec pa = g.at(A), pb = g.at(B);
            g.add(ProblemKind::Overlap, {}, {a, b}, {pa.x + t * (pb.x - pa.x), pa.y + t * (pb.y - pa.y)});
        }
        return;
    }
    // An end of one lies inside the other.
    auto vertexOn = [&](int point, int seg) {
        const int s0 = g.startOf(seg), s1 = g.endOf(seg);
        const Vec where = g.at(point);
        const bool hasPrev = g.closed || point > 0, hasNext = g.closed || point < g.n - 1;
        if (!hasPrev || !hasNext) {
            g.add(ProblemKind::Touch, {point}, {seg}, where);
            return;
        }
        const int prev = (point - 1 + g.n) % g.n, next = (point + 1) % g.n;
        const int sp = g.turn(s0, s1, prev);
        const int sn = g.turn(s0, s1, next);
        if (sp == 0) g.add(ProblemKind::Overlap, {}, {prev, seg}, where);
        else if (sn == 0) g.add(ProblemKind::Overlap, {}, {point, seg}, where);
        else if (sp != sn) g.add(ProblemKind::PointOnSegment, {point}, {seg}, where);
        else g.add(ProblemKind::Touch, {point}, {seg}, where);
    };
    if (g.onClosedSegment(C, A, B)) vertexOn(C, a);
    if (g.onClosedSegment(D, A, B)) vertexOn(D, a);
    if (g.onClosedSegment(A, C, D)) vertexOn(A, b);
    if (g.onClosedSegment(B, C, D)) vertexOn(B, b);
}

// The sign of where meeting p lies along segment s minus where meeting q
// does, exactly: t = n / (n - f) with n and f the orientations of the
// segment's ends against the other segment.
int compareAlong(Builder& g, int s, const Meeting& p, const Meeting& q) {
    auto fraction = [&](const Meeting& mt, mpz_class& num, mpz_class& den) {
        const int other = mt.a == s ? mt.b : mt.a;
        WholeCoordinates& w = g.exact();
        num = w.orientValue(g.startOf(other), g.endOf(other), g.startOf(s));
        den = num - w.orientValue(g.startOf(other), g.endOf(other), g.endOf(s));
        if (sgn(den) < 0) {
            num = -num;
            den = -den;
        }
    };
    mpz_class np, dp, nq, dq;
    fraction(p, np, dp);
    fraction(q, nq, dq);
    const int c = cmp(mpz_class(np * dq), mpz_class(nq * dp));
    return (c > 0) - (c < 0);
}

}  // namespace

void Builder::add(ProblemKind kind, std::vector<int> points, std::vector<int> segments, Vec where, std::string reason) {
    std::sort(segments.begin(), segments.end());
    Problem p{kind, std::move(points), std::move(segments), where, std::move(reason)};
    const auto& P = p.points;
    const auto& S = p.segments;
    if (!p.reason.empty()) {
        problems.push_back(std::move(p));
        return;
    }
    switch (kind) {
    case ProblemKind::TooFewPoints:
        p.reason = "fewer than three points (" + std::to_string(n) + ")";
        break;
    case ProblemKind::BadCoordinate:
        p.reason = "point " + std::to_string(P[0]) + " has a coordinate that is not a number between -1000000 and 1000000";
        break;
    case ProblemKind::ZeroLength:
        p.reason = "points " + joinIndices(P) + " are at the same place (segment " + std::to_string(S[0]) +
                   " has no length)";
        break;
    case ProblemKind::SamePlace:
        p.reason = "points " + joinIndices(P) + " are at the same place";
        break;
    case ProblemKind::TriplePoint:
        p.reason = "three or more strands pass through one point (segments " + joinIndices(S) + ")";
        break;
    case ProblemKind::Overlap:
        p.reason = "segments " + joinIndices(S) + " overlap along a line";
        break;
    case ProblemKind::PointOnSegment:
        p.reason = "point " + std::to_string(P[0]) + " lies on segment " + std::to_string(S[0]);
        break;
    case ProblemKind::TooManyCrossings:
        p.reason = "more than " + std::to_string(kMaxFound) + " crossings";
        break;
    case ProblemKind::Touch:
        p.reason = "the string touches segment " + std::to_string(S[0]) + " at point " + std::to_string(P[0]) +
                   " without crossing it";
        break;
    }
    problems.push_back(std::move(p));
}

void Builder::sortProblems() {
    auto key = [](const Problem& p) {
        std::vector<int> all = p.points;
        all.insert(all.end(), p.segments.begin(), p.segments.end());
        std::sort(all.begin(), all.end());
        return std::make_tuple(all, static_cast<int>(p.kind), p.points, p.segments);
    };
    std::sort(problems.begin(), problems.end(), [&](const Problem& a, const Problem& b) { return key(a) < key(b); });
    problems.erase(std::unique(problems.begin(), problems.end(),
                               [](const Problem& a, const Problem& b) {
                                   return a.kind == b.kind && a.points == b.points && a.segments == b.segments;
                               }),
                   problems.end());
}

bool findCrossings(Builder& g, std::vector<Meeting>& meetings, std::vector<std::vector<int>>& along) {
    const bool closed = g.closed;

    // Points at the same place.
    std::vector<int> order(static_cast<size_t>(g.n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int x = g.compareAt(a, b, 0);
        if (x != 0) return x < 0;
        const int y = g.compareAt(a, b, 1);
        return y != 0 ? y < 0 : a < b;
    });
    for (size_t k = 0; k + 1 < order.size(); ++k) {
        for (size_t l = k + 1; l < order.size() && g.samePlace(order[l], order[k]); ++l) {
            const int a = order[k], b = order[l];  // a < b
            if (b == a + 1) g.add(ProblemKind::ZeroLength, {a, b}, {a}, g.at(a));
            else if (closed && a == 0 && b == g.n - 1) g.add(ProblemKind::ZeroLength, {a, b}, {b}, g.at(a));
            else g.add(ProblemKind::SamePlace, {a, b}, {}, g.at(a));
        }
    }
    if (!g.problems.empty()) {
        g.sortProblems();
        return false;
    }

    // Neighbouring segments folding back along each other: on one line, the
    // second runs back the way the first came.
    for (int s = 0; s + 1 < g.m || (closed && s < g.m); ++s) {
        const int t = (s + 1) % g.m;
        const int A = g.startOf(s), B = g.endOf(s), C = g.endOf(t);
        if (g.turn(A, B, C) != 0) continue;
        const int axis = g.axisOf(A, B);
        if (g.compareAt(B, A, axis) * g.compareAt(C, B, axis) < 0) g.add(ProblemKind::Overlap, {}, {s, t}, g.at(B));
    }

    meetings.clear();
    candidatePairs(g, [&](int a, int b) {
        testPair(g, a, b, meetings);
        return meetings.size() <= static_cast<size_t>(kMaxFound);
    });
    if (meetings.size() > static_cast<size_t>(kMaxFound)) {
        g.add(ProblemKind::TooManyCrossings, {}, {}, g.at(0));
        return false;
    }

    // Along each segment, in order; two meetings at one place are three strands.
    along.assign(static_cast<size_t>(g.m), {});
    for (size_t c = 0; c < meetings.size(); ++c) {
        along[static_cast<size_t>(meetings[c].a)].push_back(static_cast<int>(c));
        along[static_cast<size_t>(meetings[c].b)].push_back(static_cast<int>(c));
    }
    for (int s = 0; s < g.m; ++s) {
        auto& list = along[static_cast<size_t>(s)];
        auto where = [&](int c) -> const Along& {
            const Meeting& mt = meetings[static_cast<size_t>(c)];
            return mt.a == s ? mt.ta : mt.tb;
        };
        // The intervals decide where they are apart; the exact comparison
        // where they overlap.
        auto order3 = [&](int p, int q) {
            const Along &x = where(p), &y = where(q);
            if (x.hi < y.lo) return -1;
            if (y.hi < x.lo) return 1;
            return compareAlong(g, s, meetings[static_cast<size_t>(p)], meetings[static_cast<size_t>(q)]);
        };
        std::sort(list.begin(), list.end(), [&](int p, int q) { return order3(p, q) < 0; });
        for (size_t k = 0; k + 1 < list.size(); ++k)
            if (order3(list[k], list[k + 1]) == 0) {
                const Meeting &p = meetings[static_cast<size_t>(list[k])], &q = meetings[static_cast<size_t>(list[k + 1])];
                std::vector<int> segs{p.a, p.b, q.a, q.b};
                std::sort(segs.begin(), segs.end());
                segs.erase(std::unique(segs.begin(), segs.end()), segs.end());
                const Vec A = g.at(g.startOf(s)), B = g.at(g.endOf(s));
                const double t = where(list[k]).mid;
                g.add(ProblemKind::TriplePoint, {}, segs, {A.x + t * (B.x - A.x), A.y + t * (B.y - A.y)});
            }
    }
    if (!g.problems.empty()) {
        g.sortProblems();
        return false;
    }
    return true;
}

}  // namespace cw::tracing::detail
