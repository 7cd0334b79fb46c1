// The figure read off a traced string: its crossings (found by the exact
// search of intersections.h) numbered in the order the string first meets
// them, the passes in travel order with the known weaves, the sequence, the
// check of a file's weaves, and thinning a freehand stroke.
#include "tracing/geometry.h"

#include "tracing/decimal.h"
#include "tracing/intersections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace cw::tracing {
namespace {

using detail::Builder;
using detail::Decimal;
using detail::Meeting;

// Finds the crossings of the points `pts` (their decimals made when first
// needed, unless already in g.whole) and reads the sequence.
Tracing traceWith(Builder& g, const std::vector<OverEntry>& over) {
    Tracing result;
    const std::vector<Vec>& points = g.pts;
    const bool closed = g.closed;
    // A closed string needs at least three points and is refused here, marked at point 0 when
    // there is one. An open string with fewer points goes on, and its segment count below drops to
    // zero or one.
    if (closed && g.n < 3) {
        g.add(ProblemKind::TooFewPoints, {}, {}, g.n > 0 ? points[0] : Vec{});
        result.problems = std::move(g.problems);
        return result;
    }
    // The segment count: a closed string has n segments, the last joining point n-1 back to point
    // 0. An open string has n-1, floored at 0 so an empty list gives no segments.
    g.m = closed ? g.n : std::max(0, g.n - 1);
    std::vector<Meeting> meetings;
    std::vector<std::vector<int>> along;
    // On success, `along[s]` lists the indices of the meetings on segment s, ordered from the
    // segment's start. On failure the builder already holds the problems, and the result keeps
    // `crossings` and `passes` empty.
    if (!detail::findCrossings(g, meetings, along)) {
        result.problems = std::move(g.problems);
        return result;
    }

    // Number the crossings as first met from point 0.
    std::vector<int> labelOf(meetings.size(), 0);
    // A label of 0 means the crossing is not yet labelled. Walking segments in travel order and
    // each list in order along its segment gives labels by first meeting. For example, if segment
    // 0 holds meeting 2 and segment 1 holds meeting 0, meeting 2 becomes label 1 and meeting 0
    // becomes label 2.
    int next = 0;
    // Each meeting is listed on both of its segments, so this collects exactly two passes per
    // crossing, in travel order.
    std::vector<std::pair<int, int>> rawPasses;  // (meeting, segment)
    for (int s = 0; s < g.m; ++s)
        for (const int c : along[static_cast<size_t>(s)]) {
            if (labelOf[static_cast<size_t>(c)] == 0) labelOf[static_cast<size_t>(c)] = ++next;
            rawPasses.push_back({c, s});
        }
    result.crossings.resize(meetings.size());
    for (size_t c = 0; c < meetings.size(); ++c) {
        const Meeting& mt = meetings[c];
        // Storing each crossing at slot label-1 keeps `crossings` in label order. Meetings come
        // from pairs ordered a < b, so `first` is the smaller segment index.
        Crossing& x = result.crossings[static_cast<size_t>(labelOf[c] - 1)];
        x.label = labelOf[c];
        x.first = mt.a;
        x.second = mt.b;
        x.alongFirst = mt.ta.mid;
        x.alongSecond = mt.tb.mid;
        const Vec A = g.at(g.startOf(mt.a)), B = g.at(g.endOf(mt.a));
        // The drawing position is interpolated on the first segment at the midpoint of its
        // parameter interval, so it is only approximate.
        x.at = {A.x + x.alongFirst * (B.x - A.x), A.y + x.alongFirst * (B.y - A.y)};
    }
    for (const auto& [c, s] : rawPasses) {
        const int index = labelOf[static_cast<size_t>(c)] - 1;
        // A pass is the first pass when it runs along the crossing's first segment. Segments are
        // walked in index order, so that segment is also the one met first in travel order.
        result.passes.push_back({index, s, s == result.crossings[static_cast<size_t>(index)].first});
    }
    // The key packs the pair as first * 2^32 + second. Segment indices are non-negative ints, so
    // distinct pairs give distinct keys.
    std::unordered_map<std::int64_t, int> byPair;
    for (size_t c = 0; c < result.crossings.size(); ++c)
        byPair[static_cast<std::int64_t>(result.crossings[c].first) * 4294967296LL + result.crossings[c].second] =
            static_cast<int>(c);
    for (const OverEntry& e : over) {
        // Entries are normalised with min/max here, so either order of i and j finds the crossing.
        // Entries naming no crossing are skipped, and a later entry for the same crossing
        // overwrites an earlier one.
        const auto found = byPair.find(static_cast<std::int64_t>(std::min(e.i, e.j)) * 4294967296LL + std::max(e.i, e.j));
        if (found == byPair.end()) continue;
        const int c = found->second;
        Crossing& x = result.crossings[static_cast<size_t>(c)];
        // A `top` that is neither segment leaves the weave as it was; checkOver reports such
        // entries.
        if (e.top == x.first) x.weave = Weave::FirstOver;
        else if (e.top == x.second) x.weave = Weave::SecondOver;
    }
    return result;
}

}  // namespace

Tracing trace(const std::vector<Vec>& points, const std::vector<OverEntry>& over, bool closed) {
    Builder g(points, closed);
    g.n = static_cast<int>(points.size());
    for (int k = 0; k < g.n; ++k) {
        const Vec p = points[static_cast<size_t>(k)];
        // The first point that is non-finite or beyond ±kMaxCoordinate stops the trace with a
        // single BadCoordinate problem.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > kMaxCoordinate ||
            std::abs(p.y) > kMaxCoordinate) {
            g.add(ProblemKind::BadCoordinate, {k}, {}, {});
            Tracing result;
            result.problems = std::move(g.problems);
            return result;
        }
    }
    return traceWith(g, over);
}

std::optional<double> readCoordinate(std::string_view text) {
    const std::optional<Decimal> d = detail::readDecimal(text);
    if (!d) return std::nullopt;
    return detail::nearestDouble(*d, text);
}

// The nearest doubles serve for drawing, the grid and the interval tests. The decimals, pushed as
// x0, y0, x1, y1, …, go to `g.whole`, so exact decisions use the written values.
Tracing traceWritten(const std::vector<WrittenPoint>& points, const std::vector<OverEntry>& over, bool closed) {
    std::vector<Vec> nearest(points.size());
    std::vector<Decimal> decimals;
    decimals.reserve(2 * points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        std::optional<double> xy[2];
        const std::string* texts[2] = {&points[k].x, &points[k].y};
        for (int axis = 0; axis < 2; ++axis) {
            std::optional<Decimal> d = detail::readDecimal(*texts[axis]);
            // A builder is made only to format the problem. An empty reason makes `add` use the
            // default BadCoordinate wording.
            auto refuse = [&](std::string reason) {
                Builder g(nearest, closed);
                g.add(ProblemKind::BadCoordinate, {static_cast<int>(k)}, {}, {}, std::move(reason));
                Tracing result;
                result.problems = std::move(g.problems);
                return result;
            };
            // The decimal-places check applies only to in-range numbers. Unparsable or
            // out-of-range text falls through to the refusal with the default reason.
            if (d && detail::withinRange(*d) && d->places() > kMaxDecimals)
                return refuse("point " + std::to_string(k) + " has a coordinate with more than " +
                              std::to_string(kMaxDecimals) + " decimal places");
            if (d && detail::withinRange(*d)) xy[axis] = detail::nearestDouble(*d, *texts[axis]);
            if (!xy[axis]) return refuse({});
            // `d` is present here, since `xy[axis]` is set only when it is.
            decimals.push_back(std::move(*d));
        }
        nearest[k] = {*xy[0], *xy[1]};
    }
    Builder g(nearest, closed);
    g.n = static_cast<int>(points.size());
    g.written = true;
    g.whole.make(std::move(decimals));
    return traceWith(g, over);
}

int Tracing::crossingOf(int a, int b) const {
    if (a > b) std::swap(a, b);
    for (size_t c = 0; c < crossings.size(); ++c)
        if (crossings[c].first == a && crossings[c].second == b) return static_cast<int>(c);
    return -1;
}

// A minus marks an under pass: FirstOver met on the second pass, or SecondOver met on the first.
// For example, crossing 3 with FirstOver reads "3" then "-3". An unknown weave reads "?3" at both
// passes.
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
        // With an Unknown weave this comparison is false, so the first pass comes out negative and
        // the second positive.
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

// Checks run in entry order and stop at the first failure. Unlike trace, i must be strictly
// smaller than j. A repeated pair is reported only after it has been shown to name a crossing.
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
    // Any problem, including too few points, gives -1. The string is always treated as closed and
    // no weaves are given.
    return t.problems.empty() ? static_cast<int>(t.crossings.size()) : -1;
}

std::vector<Vec> thin(const std::vector<Vec>& stroke, double tolerance) {
    // Two or fewer points have nothing between the ends to drop.
    if (stroke.size() <= 2) return stroke;
    std::vector<bool> keep(stroke.size(), false);
    keep.front() = keep.back() = true;
    // An explicit stack of index ranges replaces recursion. Each range keeps the interior point
    // farthest from its chord when that distance exceeds the tolerance, then splits there.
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
            // The distance is the cross product over the chord length. For a=(0,0), b=(4,0),
            // p=(2,1) it is |4·1 − 0·2| / 4 = 1. When the ends coincide, the distance to `a` is
            // used instead.
            const double d = len > 0 ? std::abs(dx * (p.y - a.y) - dy * (p.x - a.x)) / len : std::hypot(p.x - a.x, p.y - a.y);
            if (d > worst) {
                worst = d;
                at = k;
            }
        }
        // With no interior points, `worst` stays -1 and nothing is kept. Points exactly at the
        // tolerance are dropped.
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
