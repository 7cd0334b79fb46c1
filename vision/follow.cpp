// Following the string: from the first path through each node and bridge
// straight on until back, every path used once; the polyline made of the
// paths (stopping short of each crossing, so that the two passes cross
// once, straight) thinned as a freehand stroke is, its crossings found by
// the tracing geometry and checked against the ones read from the picture.
#include "vision/stages.h"

#include <algorithm>
#include <cmath>

namespace cw::vision::detail {

namespace {

// How far the polyline may stray from the skeleton, in working pixels, at
// most: the freehand stroke's tolerance.
constexpr double kThin = 3.0;
// How often, and by how much (in working pixels), points on another segment
// are moved off it.
constexpr int kNudges = 3;
constexpr double kNudge = 0.03;

double norm(cv::Point2d v) { return std::hypot(v.x, v.y); }

struct Piece {
    std::vector<cv::Point2d> points;
    int bridgeAfter = -1;  // the bridge from this piece's last point to the next piece's first
};

// The polyline through `pieces`, thinned to `tolerance`; `bridgeSegment`
// gets, per bridge, the index of the segment that crosses the gap.
std::vector<tracing::Vec> polyline(const std::vector<Piece>& pieces, double tolerance, const Working& working,
                                   std::vector<int>& bridgeSegment) {
    std::vector<tracing::Vec> out;
    for (const Piece& piece : pieces) {
        std::vector<tracing::Vec> stroke;
        stroke.reserve(piece.points.size());
        for (const cv::Point2d& p : piece.points) stroke.push_back({p.x, p.y});
        const std::vector<tracing::Vec> thinned = tolerance > 0 ? tracing::thin(stroke, tolerance) : stroke;
        for (const tracing::Vec& p : thinned) {
            const tracing::Vec q{working.offset.x + p.x * working.scale, working.offset.y + p.y * working.scale};
            if (out.empty() || !(out.back() == q)) out.push_back(q);
        }
        if (piece.bridgeAfter >= 0) {
            if (static_cast<std::size_t>(piece.bridgeAfter) >= bridgeSegment.size())
                bridgeSegment.resize(static_cast<std::size_t>(piece.bridgeAfter) + 1, -1);
            bridgeSegment[static_cast<std::size_t>(piece.bridgeAfter)] = static_cast<int>(out.size()) - 1;
        }
    }
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    // A bridge after the last piece crosses the closing segment.
    for (int& s : bridgeSegment)
        if (s >= static_cast<int>(out.size()) - 1) s = static_cast<int>(out.size()) - 1;
    return out;
}

}  // namespace

Followed followString(const SkelGraph& g, const Junctions& j, double width, const Working& working) {
    Followed out;
    const double w = std::max(1.0, width);
    const auto toPicture = [&](cv::Point2d p, const std::string& reason) {
        return Trouble{working.offset.x + p.x * working.scale, working.offset.y + p.y * working.scale, reason};
    };
    const auto middleOf = [&](std::size_t edge) {
        const auto& path = g.edges[edge].path;
        return path.empty() ? cv::Point2d() : path[path.size() / 2];
    };

    // The paths of the string.
    std::vector<std::size_t> paths;
    for (std::size_t k = 0; k < g.edges.size(); ++k)
        if (!j.inside[k]) paths.push_back(k);
    if (paths.empty()) {
        out.troubles.push_back(toPicture({0, 0}, "no string"));
        return out;
    }
    std::vector<std::uint8_t> used(g.edges.size(), 0);
    std::vector<int> bridgeAt(g.edges.size() * 2, -1);
    for (std::size_t b = 0; b < j.bridges.size(); ++b) {
        bridgeAt[static_cast<std::size_t>(j.bridges[b].a)] = static_cast<int>(b);
        bridgeAt[static_cast<std::size_t>(j.bridges[b].b)] = static_cast<int>(b);
    }

    std::vector<Piece> pieces;
    const auto trimmed = [&](std::size_t edge, bool forward) {
        std::vector<cv::Point2d> p = g.edges[edge].path;
        if (!forward) std::reverse(p.begin(), p.end());
        const int entry = endId(static_cast<int>(edge), forward ? 0 : 1);
        const int exit = endId(static_cast<int>(edge), forward ? 1 : 0);
        std::size_t first = 0, last = p.size();
        if (const int c = j.trimAt[static_cast<std::size_t>(entry)]; c >= 0) {
            const FoundCrossing& fc = j.crossings[static_cast<std::size_t>(c)];
            while (first < last && norm(p[first] - fc.at) < fc.reach) ++first;
        }
        if (const int c = j.trimAt[static_cast<std::size_t>(exit)]; c >= 0) {
            const FoundCrossing& fc = j.crossings[static_cast<std::size_t>(c)];
            while (last > first && norm(p[last - 1] - fc.at) < fc.reach) --last;
        }
        if (first >= last) {
            // The whole path lies within reach: keep its middle.
            const std::size_t mid = p.size() / 2;
            return std::vector<cv::Point2d>{p[mid]};
        }
        return std::vector<cv::Point2d>(p.begin() + static_cast<long>(first), p.begin() + static_cast<long>(last));
    };

    const std::size_t start = paths.front();
    const SkelEdge& startEdge = g.edges[start];
    if (startEdge.from < 0 && startEdge.to < 0) {
        // A closed path without nodes: the string when it is the only path.
        used[start] = 1;
        pieces.push_back({startEdge.path, -1});
    } else {
        int entry = endId(static_cast<int>(start), 0);
        for (;;) {
            const std::size_t edge = static_cast<std::size_t>(entry / 2);
            if (used[edge]) {
                out.troubles.push_back(toPicture(middleOf(edge), "a path met twice"));
                return out;
            }
            used[edge] = 1;
            const bool forward = entry % 2 == 0;
            const int exit = endId(static_cast<int>(edge), forward ? 1 : 0);
            pieces.push_back({trimmed(edge, forward), bridgeAt[static_cast<std::size_t>(exit)]});
            const int next = j.link[static_cast<std::size_t>(exit)];
            if (next < 0) {
                const SkelEdge& e = g.edges[edge];
                const int node = forward ? e.to : e.from;
                const cv::Point2d at = node >= 0 ? g.nodes[static_cast<std::size_t>(node)].centre : middleOf(edge);
                out.troubles.push_back(toPicture(at, "an end of the string"));
                return out;
            }
            if (next == endId(static_cast<int>(start), 0)) break;
            entry = next;
        }
    }
    for (std::size_t k : paths)
        if (!used[k]) out.troubles.push_back(toPicture(middleOf(k), "a second string"));
    if (!out.troubles.empty()) return out;

    // The polyline, thinned less when thinning makes strands meet.
    std::vector<std::string> lastFault;
    std::vector<cv::Point2d> faultAt;
    for (const double tolerance : {std::min(kThin, 0.5 * w), std::min(1.0, 0.25 * w), 0.0}) {
        std::vector<int> bridgeSegment(j.bridges.size(), -1);
        std::vector<tracing::Vec> points = polyline(pieces, tolerance, working, bridgeSegment);
        lastFault.clear();
        faultAt.clear();
        if (points.size() < 3) {
            out.troubles.push_back(toPicture(middleOf(start), "too small to follow"));
            return out;
        }
        tracing::TraceState state;
        state.points = std::move(points);
        state.closed = true;
        tracing::Tracing t = tracing::traceOf(state);
        // Points on the pixels' lattice may fall exactly on another segment:
        // such a point is moved by a small fraction of a pixel.
        for (int attempt = 1; attempt <= kNudges && !t.problems.empty(); ++attempt) {
            bool moved = false;
            for (const tracing::Problem& p : t.problems) {
                if (p.kind != tracing::ProblemKind::PointOnSegment && p.kind != tracing::ProblemKind::SamePlace &&
                    p.kind != tracing::ProblemKind::TriplePoint && p.kind != tracing::ProblemKind::Overlap &&
                    p.kind != tracing::ProblemKind::Touch)
                    continue;
                for (const int k : p.points) {
                    if (k < 0 || static_cast<std::size_t>(k) >= state.points.size()) continue;
                    const double step = kNudge * attempt * working.scale;
                    state.points[static_cast<std::size_t>(k)].x += (k % 2 == 0 ? step : -step);
                    state.points[static_cast<std::size_t>(k)].y += (k % 3 == 0 ? -step : step);
                    moved = true;
                }
            }
            if (!moved) break;
            t = tracing::traceOf(state);
        }
        if (!t.problems.empty()) {
            for (const tracing::Problem& p : t.problems) {
                lastFault.push_back("strands too close to tell apart");
                faultAt.push_back({(p.at.x - working.offset.x) / working.scale, (p.at.y - working.offset.y) / working.scale});
            }
            continue;
        }
        // Each crossing found in the picture once, and no other.
        const double slack = 1.5 * w;
        std::vector<int> match(j.crossings.size(), -1);
        std::vector<std::uint8_t> taken(t.crossings.size(), 0);
        struct Pair {
            double d;
            std::size_t found, traced;
        };
        std::vector<Pair> pairs;
        for (std::size_t a = 0; a < j.crossings.size(); ++a) {
            const FoundCrossing& fc = j.crossings[a];
            const double reach = fc.reach + slack;
            for (std::size_t b = 0; b < t.crossings.size(); ++b) {
                const cv::Point2d at((t.crossings[b].at.x - working.offset.x) / working.scale,
                                     (t.crossings[b].at.y - working.offset.y) / working.scale);
                const double d = norm(at - fc.at);
                if (d <= reach) pairs.push_back({d, a, b});
            }
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.d < y.d; });
        for (const Pair& p : pairs) {
            if (match[p.found] >= 0 || taken[p.traced]) continue;
            match[p.found] = static_cast<int>(p.traced);
            taken[p.traced] = 1;
        }
        for (std::size_t a = 0; a < j.crossings.size(); ++a) {
            if (match[a] >= 0) continue;
            lastFault.push_back("a crossing lost in tracing");
            faultAt.push_back(j.crossings[a].at);
        }
        for (std::size_t b = 0; b < t.crossings.size(); ++b) {
            if (taken[b]) continue;
            lastFault.push_back("strands too close to tell apart");
            faultAt.push_back({(t.crossings[b].at.x - working.offset.x) / working.scale,
                               (t.crossings[b].at.y - working.offset.y) / working.scale});
        }
        // The weaves read from gaps: the bridge's segment lies under.
        std::vector<tracing::OverEntry> over;
        for (std::size_t a = 0; a < j.crossings.size() && lastFault.empty(); ++a) {
            const FoundCrossing& fc = j.crossings[a];
            if (!fc.fromGap) continue;
            const tracing::Crossing& tc = t.crossings[static_cast<std::size_t>(match[a])];
            const int under = bridgeSegment[static_cast<std::size_t>(fc.bridge)];
            if (tc.first != under && tc.second != under) {
                lastFault.push_back("a gap not at its crossing");
                faultAt.push_back(fc.at);
                continue;
            }
            over.push_back({tc.first, tc.second, tc.first == under ? tc.second : tc.first});
        }
        if (!lastFault.empty()) continue;
        std::sort(over.begin(), over.end(), [](const tracing::OverEntry& x, const tracing::OverEntry& y) {
            return x.i != y.i ? x.i < y.i : x.j < y.j;
        });
        state.over = std::move(over);
        out.gapCrossings = static_cast<int>(state.over.size());
        out.state = std::move(state);
        out.found = true;
        return out;
    }
    for (std::size_t k = 0; k < lastFault.size(); ++k) out.troubles.push_back(toPicture(faultAt[k], lastFault[k]));
    return out;
}

}  // namespace cw::vision::detail
