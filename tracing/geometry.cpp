#include "tracing/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace cw::tracing {
namespace {

__extension__ typedef __int128 Wide;

struct IPt {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const IPt&) const = default;
};

// Snapped coordinates are at most 2^26 in absolute value, so differences fit
// in 28 bits and this product in 56: exact in 64-bit integers.
std::int64_t orient(IPt a, IPt b, IPt c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }
int sign(std::int64_t v) { return (v > 0) - (v < 0); }

// A parameter along a segment as an exact fraction, den > 0.
struct Frac {
    std::int64_t num = 0;
    std::int64_t den = 1;
};
Frac frac(std::int64_t num, std::int64_t den) { return den < 0 ? Frac{-num, -den} : Frac{num, den}; }
int compare(Frac a, Frac b) {
    const Wide l = static_cast<Wide>(a.num) * b.den, r = static_cast<Wide>(b.num) * a.den;
    return (l > r) - (l < r);
}

std::string joinIndices(const std::vector<int>& v) {
    std::string s;
    for (size_t k = 0; k < v.size(); ++k) {
        if (k > 0) s += k + 1 == v.size() ? " and " : ", ";
        s += std::to_string(v[k]);
    }
    return s;
}

struct Builder {
    const std::vector<Vec>& pts;
    std::vector<IPt> ip;
    bool closed;
    int n = 0;
    int m = 0;  // segments
    std::vector<Problem> problems;

    Builder(const std::vector<Vec>& points, bool isClosed) : pts(points), closed(isClosed) {}

    IPt start(int s) const { return ip[static_cast<size_t>(s)]; }
    IPt end(int s) const { return ip[static_cast<size_t>((s + 1) % n)]; }
    Vec at(int point) const { return pts[static_cast<size_t>(point)]; }
    bool adjacent(int a, int b) const {
        if (a > b) std::swap(a, b);
        return b == a + 1 || (closed && a == 0 && b == m - 1);
    }

    void add(ProblemKind kind, std::vector<int> points, std::vector<int> segments, Vec where) {
        std::sort(segments.begin(), segments.end());
        Problem p{kind, std::move(points), std::move(segments), where, {}};
        const auto& P = p.points;
        const auto& S = p.segments;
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

    void sortProblems() {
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
};

struct Meeting {
    int a = 0, b = 0;  // segments, a < b
    Frac ta, tb;       // where along each
};

// Calls visit(a, b) once for every pair of non-adjacent segments whose
// bounding boxes share a cell of a uniform grid, until it returns false.
template <class Visit>
void candidatePairs(const Builder& g, Visit&& visit) {
    const int m = g.m;
    if (m < 2) return;
    std::int64_t minX = g.ip[0].x, maxX = minX, minY = g.ip[0].y, maxY = minY;
    double totalLength = 0;
    for (int s = 0; s < m; ++s) {
        const IPt a = g.start(s), b = g.end(s);
        minX = std::min({minX, a.x, b.x});
        maxX = std::max({maxX, a.x, b.x});
        minY = std::min({minY, a.y, b.y});
        maxY = std::max({maxY, a.y, b.y});
        totalLength += std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
    }
    const double w = static_cast<double>(maxX - minX) + 1, h = static_cast<double>(maxY - minY) + 1;
    double cell = std::max({totalLength / m, std::sqrt(w * h / m), 1.0});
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
    auto cx = [&](std::int64_t x) { return std::min<std::int64_t>(gx - 1, static_cast<std::int64_t>((x - minX) / cell)); };
    auto cy = [&](std::int64_t y) { return std::min<std::int64_t>(gy - 1, static_cast<std::int64_t>((y - minY) / cell)); };
    // Long segments cover many cells: coarsen the grid until the cells
    // listed stay in proportion to the segments.
    for (;;) {
        std::int64_t listed = 0;
        for (int s = 0; s < m; ++s) {
            const IPt a = g.start(s), b = g.end(s);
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
        const IPt a = g.start(s), b = g.end(s);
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

bool onClosedSegment(IPt p, IPt a, IPt b) {
    return orient(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// Segments a and b (not adjacent, all points distinct) meet: a proper
// crossing goes to `out`, anything else to the problems.
void testPair(Builder& g, int a, int b, std::vector<Meeting>& out) {
    const IPt A = g.start(a), B = g.end(a), C = g.start(b), D = g.end(b);
    const std::int64_t o1 = orient(A, B, C), o2 = orient(A, B, D), o3 = orient(C, D, A), o4 = orient(C, D, B);
    if (sign(o1) * sign(o2) > 0 || sign(o3) * sign(o4) > 0) return;
    if (o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0) {
        out.push_back({a, b, frac(o3, o3 - o4), frac(o1, o1 - o2)});
        return;
    }
    if (o1 == 0 && o2 == 0) {
        const bool useX = std::llabs(B.x - A.x) >= std::llabs(B.y - A.y);
        auto coord = [&](IPt p) { return useX ? p.x : p.y; };
        const auto lo = std::max(std::min(coord(A), coord(B)), std::min(coord(C), coord(D)));
        const auto hi = std::min(std::max(coord(A), coord(B)), std::max(coord(C), coord(D)));
        if (hi > lo) {
            // Marked half way along the shared stretch.
            const double mid = (static_cast<double>(lo) + static_cast<double>(hi)) / 2;
            const double t = (mid - static_cast<double>(coord(A))) / static_cast<double>(coord(B) - coord(A));
            const Vec pa = g.at(a), pb = g.at((a + 1) % g.n);
            g.add(ProblemKind::Overlap, {}, {a, b}, {pa.x + t * (pb.x - pa.x), pa.y + t * (pb.y - pa.y)});
        }
        return;
    }
    // An end of one lies inside the other.
    auto vertexOn = [&](int point, int seg) {
        const IPt s0 = g.start(seg), s1 = g.end(seg);
        const Vec where = g.at(point);
        const bool hasPrev = g.closed || point > 0, hasNext = g.closed || point < g.n - 1;
        if (!hasPrev || !hasNext) {
            g.add(ProblemKind::Touch, {point}, {seg}, where);
            return;
        }
        const int prev = (point - 1 + g.n) % g.n, next = (point + 1) % g.n;
        const int sp = sign(orient(s0, s1, g.ip[static_cast<size_t>(prev)]));
        const int sn = sign(orient(s0, s1, g.ip[static_cast<size_t>(next)]));
        if (sp == 0) g.add(ProblemKind::Overlap, {}, {prev, seg}, where);
        else if (sn == 0) g.add(ProblemKind::Overlap, {}, {point, seg}, where);
        else if (sp != sn) g.add(ProblemKind::PointOnSegment, {point}, {seg}, where);
        else g.add(ProblemKind::Touch, {point}, {seg}, where);
    };
    const int cIndex = b, dIndex = (b + 1) % g.n, aIndex = a, bIndex = (a + 1) % g.n;
    if (onClosedSegment(C, A, B)) vertexOn(cIndex, a);
    if (onClosedSegment(D, A, B)) vertexOn(dIndex, a);
    if (onClosedSegment(A, C, D)) vertexOn(aIndex, b);
    if (onClosedSegment(B, C, D)) vertexOn(bIndex, b);
}

}  // namespace

Tracing trace(const std::vector<Vec>& points, const std::vector<OverEntry>& over, bool closed) {
    Tracing result;
    Builder g(points, closed);
    g.n = static_cast<int>(points.size());
    for (int k = 0; k < g.n; ++k) {
        const Vec p = points[static_cast<size_t>(k)];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > kMaxCoordinate ||
            std::abs(p.y) > kMaxCoordinate) {
            g.add(ProblemKind::BadCoordinate, {k}, {}, {});
            result.problems = std::move(g.problems);
            return result;
        }
        g.ip.push_back({std::llround(p.x * kGridSteps), std::llround(p.y * kGridSteps)});
    }
    if (closed && g.n < 3) {
        g.add(ProblemKind::TooFewPoints, {}, {}, g.n > 0 ? points[0] : Vec{});
        result.problems = std::move(g.problems);
        return result;
    }
    g.m = closed ? g.n : std::max(0, g.n - 1);

    // Points at the same place.
    std::vector<int> order(static_cast<size_t>(g.n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const IPt p = g.ip[static_cast<size_t>(a)], q = g.ip[static_cast<size_t>(b)];
        return std::tie(p.x, p.y, a) < std::tie(q.x, q.y, b);
    });
    for (size_t k = 0; k + 1 < order.size(); ++k) {
        for (size_t l = k + 1; l < order.size() && g.ip[static_cast<size_t>(order[l])] == g.ip[static_cast<size_t>(order[k])]; ++l) {
            const int a = order[k], b = order[l];  // a < b
            if (b == a + 1) g.add(ProblemKind::ZeroLength, {a, b}, {a}, g.at(a));
            else if (closed && a == 0 && b == g.n - 1) g.add(ProblemKind::ZeroLength, {a, b}, {b}, g.at(a));
            else g.add(ProblemKind::SamePlace, {a, b}, {}, g.at(a));
        }
    }
    if (!g.problems.empty()) {
        g.sortProblems();
        result.problems = std::move(g.problems);
        return result;
    }

    // Neighbouring segments folding back along each other.
    for (int s = 0; s + 1 < g.m || (closed && s < g.m); ++s) {
        const int t = (s + 1) % g.m;
        const IPt A = g.start(s), B = g.end(s), C = g.end(t);
        if (orient(A, B, C) == 0 && (B.x - A.x) * (C.x - B.x) + (B.y - A.y) * (C.y - B.y) < 0)
            g.add(ProblemKind::Overlap, {}, {s, t}, g.at((s + 1) % g.n));
    }

    std::vector<Meeting> meetings;
    candidatePairs(g, [&](int a, int b) {
        testPair(g, a, b, meetings);
        return meetings.size() <= static_cast<size_t>(kMaxFound);
    });
    if (meetings.size() > static_cast<size_t>(kMaxFound)) {
        g.add(ProblemKind::TooManyCrossings, {}, {}, g.at(0));
        result.problems = std::move(g.problems);
        return result;
    }

    // Along each segment, in order; two meetings at one place are three strands.
    std::vector<std::vector<std::pair<Frac, int>>> along(static_cast<size_t>(g.m));
    for (size_t c = 0; c < meetings.size(); ++c) {
        along[static_cast<size_t>(meetings[c].a)].push_back({meetings[c].ta, static_cast<int>(c)});
        along[static_cast<size_t>(meetings[c].b)].push_back({meetings[c].tb, static_cast<int>(c)});
    }
    for (int s = 0; s < g.m; ++s) {
        auto& list = along[static_cast<size_t>(s)];
        std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return compare(x.first, y.first) < 0; });
        for (size_t k = 0; k + 1 < list.size(); ++k)
            if (compare(list[k].first, list[k + 1].first) == 0) {
                const Meeting &p = meetings[static_cast<size_t>(list[k].second)], &q = meetings[static_cast<size_t>(list[k + 1].second)];
                std::vector<int> segs{p.a, p.b, q.a, q.b};
                std::sort(segs.begin(), segs.end());
                segs.erase(std::unique(segs.begin(), segs.end()), segs.end());
                const Vec A = g.at(s), B = g.at((s + 1) % g.n);
                const double t = static_cast<double>(list[k].first.num) / static_cast<double>(list[k].first.den);
                g.add(ProblemKind::TriplePoint, {}, segs, {A.x + t * (B.x - A.x), A.y + t * (B.y - A.y)});
            }
    }
    if (!g.problems.empty()) {
        g.sortProblems();
        result.problems = std::move(g.problems);
        return result;
    }

    // Number the crossings as first met from point 0.
    std::vector<int> labelOf(meetings.size(), 0);
    int next = 0;
    std::vector<std::pair<int, int>> rawPasses;  // (meeting, segment)
    for (int s = 0; s < g.m; ++s)
        for (const auto& [t, c] : along[static_cast<size_t>(s)]) {
            if (labelOf[static_cast<size_t>(c)] == 0) labelOf[static_cast<size_t>(c)] = ++next;
            rawPasses.push_back({c, s});
        }
    result.crossings.resize(meetings.size());
    for (size_t c = 0; c < meetings.size(); ++c) {
        const Meeting& mt = meetings[c];
        Crossing& x = result.crossings[static_cast<size_t>(labelOf[c] - 1)];
        x.label = labelOf[c];
        x.first = mt.a;
        x.second = mt.b;
        x.alongFirst = static_cast<double>(mt.ta.num) / static_cast<double>(mt.ta.den);
        x.alongSecond = static_cast<double>(mt.tb.num) / static_cast<double>(mt.tb.den);
        const Vec A = g.at(mt.a), B = g.at((mt.a + 1) % g.n);
        x.at = {A.x + x.alongFirst * (B.x - A.x), A.y + x.alongFirst * (B.y - A.y)};
    }
    for (const auto& [c, s] : rawPasses) {
        const int index = labelOf[static_cast<size_t>(c)] - 1;
        result.passes.push_back({index, s, s == result.crossings[static_cast<size_t>(index)].first});
    }
    std::unordered_map<std::int64_t, int> byPair;
    for (size_t c = 0; c < result.crossings.size(); ++c)
        byPair[static_cast<std::int64_t>(result.crossings[c].first) * 4294967296LL + result.crossings[c].second] =
            static_cast<int>(c);
    for (const OverEntry& e : over) {
        const auto found = byPair.find(static_cast<std::int64_t>(std::min(e.i, e.j)) * 4294967296LL + std::max(e.i, e.j));
        if (found == byPair.end()) continue;
        const int c = found->second;
        Crossing& x = result.crossings[static_cast<size_t>(c)];
        if (e.top == x.first) x.weave = Weave::FirstOver;
        else if (e.top == x.second) x.weave = Weave::SecondOver;
    }
    return result;
}

int Tracing::crossingOf(int a, int b) const {
    if (a > b) std::swap(a, b);
    for (size_t c = 0; c < crossings.size(); ++c)
        if (crossings[c].first == a && crossings[c].second == b) return static_cast<int>(c);
    return -1;
}

std::string Tracing::sequence() const {
    std::string s;
    for (const Pass& p : passes) {
        const Crossing& c = crossings[static_cast<size_t>(p.crossing)];
        if (!s.empty()) s += ' ';
        if (c.weave == Weave::Unknown) s += '?';
        else if ((c.weave == Weave::FirstOver) != p.firstPass) s += '-';
        s += std::to_string(c.label);
    }
    return s;
}

std::vector<int> Tracing::terms() const {
    std::vector<int> t;
    for (const Pass& p : passes) {
        const Crossing& c = crossings[static_cast<size_t>(p.crossing)];
        const bool over = (c.weave == Weave::FirstOver) == p.firstPass;
        t.push_back(over ? c.label : -c.label);
    }
    return t;
}

bool Tracing::allKnown() const { return unknownCount() == 0; }

int Tracing::unknownCount() const {
    return static_cast<int>(std::count_if(crossings.begin(), crossings.end(),
                                          [](const Crossing& c) { return c.weave == Weave::Unknown; }));
}

std::optional<std::string> checkOver(const Tracing& t, const std::vector<OverEntry>& over) {
    std::unordered_map<std::int64_t, size_t> seen;
    for (size_t k = 0; k < over.size(); ++k) {
        const OverEntry& e = over[k];
        const std::string what = "over entry " + std::to_string(k) + " [" + std::to_string(e.i) + ", " +
                                 std::to_string(e.j) + ", " + std::to_string(e.top) + "]";
        if (e.i >= e.j) return what + ": the first segment must be the smaller";
        if (e.top != e.i && e.top != e.j) return what + ": the segment on top must be " + std::to_string(e.i) +
                                                 " or " + std::to_string(e.j);
        if (t.crossingOf(e.i, e.j) < 0)
            return what + " names no crossing: segments " + std::to_string(e.i) + " and " + std::to_string(e.j) +
                   " do not cross";
        const std::int64_t key = static_cast<std::int64_t>(e.i) * 4294967296LL + e.j;
        if (auto [it, fresh] = seen.emplace(key, k); !fresh)
            return what + " names the crossing of segments " + std::to_string(e.i) + " and " + std::to_string(e.j) +
                   " again (first in over entry " + std::to_string(it->second) + ")";
    }
    return std::nullopt;
}

int countCrossings(const std::vector<Vec>& points) {
    const Tracing t = trace(points, {}, true);
    return t.problems.empty() ? static_cast<int>(t.crossings.size()) : -1;
}

std::vector<Vec> thin(const std::vector<Vec>& stroke, double tolerance) {
    if (stroke.size() <= 2) return stroke;
    std::vector<bool> keep(stroke.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> todo{{0, stroke.size() - 1}};
    while (!todo.empty()) {
        const auto [from, to] = todo.back();
        todo.pop_back();
        const Vec a = stroke[from], b = stroke[to];
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        double worst = -1;
        size_t at = from;
        for (size_t k = from + 1; k < to; ++k) {
            const Vec p = stroke[k];
            const double d = len > 0 ? std::abs(dx * (p.y - a.y) - dy * (p.x - a.x)) / len : std::hypot(p.x - a.x, p.y - a.y);
            if (d > worst) {
                worst = d;
                at = k;
            }
        }
        if (worst > tolerance) {
            keep[at] = true;
            todo.push_back({from, at});
            todo.push_back({at, to});
        }
    }
    std::vector<Vec> out;
    for (size_t k = 0; k < stroke.size(); ++k)
        if (keep[k]) out.push_back(stroke[k]);
    return out;
}

}  // namespace cw::tracing
