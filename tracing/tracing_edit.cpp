// The edits of a traced string as values, the weaves carried over through
// segment maps, what lies under a place, and the status of a tracing.
#include "tracing/tracing_edit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace cw::tracing {
namespace {

double distance(Vec a, Vec b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The distance from p to the segment a-b.
double distanceToSegment(Vec p, Vec a, Vec b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // t is where p projects onto the line through a and b, as a fraction of a-b from a; a segment
    // of zero length gives t = 0, so the distance is to a itself.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    // Clamping keeps the nearest point on the segment: a = (0,0), b = (2,0), p = (3,1) gives t =
    // 1.5, clamped to 1, so the distance is to (2,0), about 1.414.
    t = std::clamp(t, 0.0, 1.0);
    return distance(p, {a.x + t * dx, a.y + t * dy});
}

// One key for an unordered pair, the smaller index times 2^32 plus the larger: (5,3) and (3,5)
// both give 3 * 4294967296 + 5, and distinct pairs of nonnegative ints give distinct keys.
std::int64_t pairKey(int a, int b) {
    return static_cast<std::int64_t>(std::min(a, b)) * 4294967296LL + std::max(a, b);
}

}  // namespace

int segmentCount(const TraceState& s) {
    const int n = static_cast<int>(s.points.size());
    // The max keeps an empty open string at 0 segments rather than -1.
    return s.closed ? n : std::max(0, n - 1);
}

// A loop of fewer than three points is traced as open, the same bound closeLoop and deletePoint
// keep.
Tracing traceOf(const TraceState& s) { return trace(s.points, s.over, s.closed && s.points.size() >= 3); }

SegmentMap mapForInsert(int count, int segment) {
    SegmentMap map(static_cast<size_t>(std::max(count, 0)));
    // With count 4 and segment 1: 0 -> {0}, 1 -> {1, 2}, 2 -> {3}, 3 -> {4}.
    for (int k = 0; k < count; ++k)
        map[static_cast<size_t>(k)] = k < segment    ? std::vector<int>{k}
                                      : k == segment ? std::vector<int>{k, k + 1}
                                                     : std::vector<int>{k + 1};
    return map;
}

SegmentMap mapForDelete(int count, bool closed, int index) {
    // Old segment k ran from point k.
    const int n = count;
    SegmentMap map(static_cast<size_t>(std::max(n, 0)));
    auto newIndex = [index](int q) { return q < index ? q : q - 1; };
    for (int k = 0; k < n; ++k) {
        if (closed) {
            // In a loop, the segment ending at the point (before) and the one starting at it
            // (index) both become new segment newIndex(before). With n = 5 and index 2: 1 and 2 ->
            // 1, 3 -> 2, 4 -> 3, 0 -> 0.
            const int before = (index - 1 + n) % n;
            map[static_cast<size_t>(k)] = {k == index || k == before ? newIndex(before) : newIndex(k)};
        } else if (k < n - 1) {
            // Deleting the first point of an open string drops segment 0, and the rest move down
            // one; entry n-1 stays empty in every open case.
            if (index == 0) {
                if (k > 0) map[static_cast<size_t>(k)] = {k - 1};
            } else if (index == n - 1) {
                if (k < n - 2) map[static_cast<size_t>(k)] = {k};
            } else {
                // Segments index-1 and index merge into index-1, and later ones move down. With n
                // = 5 and index 2: 0 -> 0, 1 -> 1, 2 -> 1, 3 -> 2.
                map[static_cast<size_t>(k)] = {k < index - 1 ? k : k <= index ? index - 1 : k - 1};
            }
        }
    }
    return map;
}

SegmentMap mapForMove(int count, bool closed) {
    const int m = closed ? count : count - 1;
    SegmentMap map(static_cast<size_t>(std::max(m, 0)));
    for (int k = 0; k < m; ++k) {
        auto& to = map[static_cast<size_t>(k)];
        to = {k};
        // In a loop the neighbours wrap round, while an open string's end segments get one
        // neighbour. For an open string of 4 points: 0 -> {0, 1}, 1 -> {1, 0, 2}, 2 -> {2, 1}.
        if (k > 0 || closed) to.push_back((k - 1 + m) % m);
        if (k < m - 1 || closed) to.push_back((k + 1) % m);
    }
    return map;
}

std::vector<OverEntry> carryOver(const std::vector<OverEntry>& over, const SegmentMap& map, const TraceState& to) {
    // The new state is traced without weaves only to learn which pairs of segments cross there.
    const Tracing t = trace(to.points, {}, to.closed && to.points.size() >= 3);
    std::unordered_set<std::int64_t> crossing;
    for (const auto& c : t.crossings) crossing.insert(pairKey(c.first, c.second));
    std::vector<OverEntry> out;
    std::unordered_set<std::int64_t> taken;
    const int size = static_cast<int>(map.size());
    auto valid = [&](const OverEntry& e) {
        return e.i >= 0 && e.j >= 0 && e.i < size && e.j < size && !map[static_cast<size_t>(e.i)].empty() &&
               !map[static_cast<size_t>(e.j)].empty();
    };
    std::vector<bool> done(over.size(), false);
    // Pass 0 tries only each entry's first candidate pair, so entries whose segments stayed
    // themselves claim their crossings before pass 1 lets any other entry take a crossing on a
    // neighbouring segment.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < over.size(); ++k) {
            const OverEntry& e = over[k];
            if (done[k] || !valid(e)) continue;
            const auto& as = map[static_cast<size_t>(e.i)];
            const auto& bs = map[static_cast<size_t>(e.j)];
            for (size_t x = 0; x < as.size() && !done[k]; ++x)
                for (size_t y = 0; y < bs.size() && !done[k]; ++y) {
                    if ((pass == 0) != (x == 0 && y == 0)) continue;
                    const int a = as[x], b = bs[y];
                    // A pair is skipped when both candidates are one segment, when they do not
                    // cross in `to`, or when an earlier entry already gave it a weave.
                    if (a == b || !crossing.count(pairKey(a, b)) || taken.count(pairKey(a, b))) continue;
                    // When e.top named e.i, its new segment a stays on top; otherwise b does.
                    out.push_back({std::min(a, b), std::max(a, b), e.top == e.i ? a : b});
                    taken.insert(pairKey(a, b));
                    // This ends both inner loops, and pass 1 skips the entry, so each entry gives
                    // at most one weave.
                    done[k] = true;
                }
        }
    return out;
}

std::optional<TraceState> addPoint(const TraceState& s, Vec p, double minStep) {
    if (s.closed) return std::nullopt;
    if (!s.points.empty() && distance(s.points.back(), p) < minStep) return std::nullopt;
    TraceState out = s;
    out.points.push_back(p);
    return out;
}

std::optional<TraceState> closeLoop(const TraceState& s) {
    if (s.closed || s.points.size() < 3) return std::nullopt;
    TraceState out = s;
    out.closed = true;
    return out;
}

std::optional<TraceState> insertPoint(const TraceState& s, int segment, Vec p) {
    const int n = static_cast<int>(s.points.size());
    // The bound is the number of points, not of segments: on an open string, segment n-1 puts p
    // after the last point.
    if (segment < 0 || segment >= n) return std::nullopt;
    TraceState out = s;
    out.points.insert(out.points.begin() + segment + 1, p);
    // The map is built on the old count n, before the insert.
    out.over = carryOver(s.over, mapForInsert(n, segment), out);
    return out;
}

std::optional<TraceState> movePoint(const TraceState& s, int index, Vec p) {
    const int n = static_cast<int>(s.points.size());
    if (index < 0 || index >= n) return std::nullopt;
    TraceState out = s;
    out.points[static_cast<size_t>(index)] = p;
    // Every segment is mapped, not only the two at the moved point.
    out.over = carryOver(s.over, mapForMove(n, s.closed), out);
    return out;
}

std::optional<TraceState> deletePoint(const TraceState& s, int index) {
    const int n = static_cast<int>(s.points.size());
    if (index < 0 || index >= n) return std::nullopt;
    TraceState out = s;
    out.points.erase(out.points.begin() + index);
    if (out.points.size() < 3) out.closed = false;
    // The map follows the old shape, s.closed, even when the loop has just opened.
    out.over = carryOver(s.over, mapForDelete(n, s.closed, index), out);
    return out;
}

std::optional<TraceState> cycleWeave(const TraceState& s, const Tracing& t, int crossing) {
    if (crossing < 0 || crossing >= static_cast<int>(t.crossings.size())) return std::nullopt;
    const Crossing& c = t.crossings[static_cast<size_t>(crossing)];
    TraceState out = s;
    // Any entry for this pair is removed first. Unknown then gets the first segment on top,
    // FirstOver gets the second, and any other weave gets no entry, so it reads as not known.
    std::erase_if(out.over, [&](const OverEntry& e) { return e.i == c.first && e.j == c.second; });
    if (c.weave == Weave::Unknown) out.over.push_back({c.first, c.second, c.first});
    else if (c.weave == Weave::FirstOver) out.over.push_back({c.first, c.second, c.second});
    return out;
}

std::optional<TraceState> addStroke(const TraceState& s, const std::vector<Vec>& stroke, const StrokeTolerance& tol) {
    if (s.closed || stroke.empty()) return std::nullopt;
    const Vec first = s.points.empty() ? stroke.front() : s.points.front();
    std::vector<Vec> thinned = thin(stroke, tol.thin);
    const bool closeIt = s.points.size() + thinned.size() >= 4 && distance(stroke.back(), first) <= tol.closeReach;
    if (closeIt) thinned.pop_back();
    TraceState out = s;
    for (const Vec p : thinned)
        if (out.points.empty() || distance(out.points.back(), p) >= tol.minStep) out.points.push_back(p);
    if (closeIt && out.points.size() >= 3) out.closed = true;
    return out;
}

Under under(const TraceState& s, const Tracing& t, Vec at, const Reach& reach) {
    Under u;
    // Starting from the reach and comparing with <= finds only points within reach, and a later
    // point at an equal distance replaces an earlier one.
    double pointD = reach.point;
    for (size_t k = 0; k < s.points.size(); ++k)
        if (const double d = distance(at, s.points[k]); d <= pointD) {
            pointD = d;
            u.point = static_cast<int>(k);
        }
    double crossingD = reach.crossing;
    for (size_t k = 0; k < t.crossings.size(); ++k)
        if (const double d = distance(at, t.crossings[k].at); d <= crossingD) {
            crossingD = d;
            u.crossing = static_cast<int>(k);
        }
    if (u.point >= 0 && u.crossing >= 0) {
        // On a tie the crossing wins, so clicking a crossing at one of its points picks the
        // crossing.
        if (crossingD <= pointD) u.point = -1;
        else u.crossing = -1;
    }
    const int n = static_cast<int>(s.points.size());
    // An empty open string gives m = -1, and the loop does not run.
    const int m = s.closed ? n : n - 1;
    double segmentD = reach.segment;
    for (int k = 0; k < m; ++k)
        if (const double d = distanceToSegment(at, s.points[static_cast<size_t>(k)],
                                               s.points[static_cast<size_t>((k + 1) % n)]);
            d <= segmentD) {
            segmentD = d;
            u.segment = k;
        }
    return u;
}

bool usable(const TraceState& s, const Tracing& t) {
    return s.closed && t.problems.empty() && !t.crossings.empty() && t.allKnown() &&
           static_cast<int>(t.crossings.size()) <= kMaxUsableCrossings;
}

bool markedUsable(const TraceState& s, const Tracing& t) {
    // Unlike usable, this needs some crossing not known, and it does not ask for every crossing to
    // be known.
    return s.closed && t.problems.empty() && t.unknownCount() > 0 &&
           static_cast<int>(t.crossings.size()) <= kMaxUsableCrossings;
}

std::string statusLine(const TraceState& s, const Tracing& t) {
    if (!t.problems.empty()) {
        std::string r = "Not a proper crossing: " + t.problems.front().reason;
        // Three problems read as the first one's reason then " (and 2 more places)".
        if (t.problems.size() > 1) r += " (and " + std::to_string(t.problems.size() - 1) + " more places)";
        return r;
    }
    // A closed state never reaches here with fewer than three points, since closeLoop and
    // deletePoint keep that bound.
    if (!s.closed)
        return s.points.size() < 3 ? "Click to lay the string point by point, in travel order"
                                   : "Close the loop: click the first point or press Enter";
    const int crossings = static_cast<int>(t.crossings.size());
    if (crossings == 0) return "No crossings yet";
    if (crossings > kMaxUsableCrossings)
        return "More than " + std::to_string(kMaxUsableCrossings) + " crossings (" + std::to_string(crossings) + ")";
    const int unknown = t.unknownCount();
    if (unknown > 0)
        return std::to_string(unknown) + " of " + std::to_string(crossings) +
               " crossings not known: click each to choose which pass is over";
    return std::to_string(crossings) + " crossings, all known";
}

}  // namespace cw::tracing
