// Reading the skeleton's nodes: junction clusters within about a string's
// width taken as one node; a node of four arms read as a crossing with its
// arms paired straight on; ends facing each other across a strand bridged
// (a gap in the under-strand: a crossing whose weave is known); everything
// else listed as a place that cannot be read.
#include "vision/stages.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace cw::vision::detail {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// The most an arm may bend from straight on through a crossing.
constexpr double kMostBend = 70 * kDegree;
// The least angle between the two strands of a crossing.
constexpr double kLeastCrossingAngle = 12 * kDegree;
// How far an end may point away from the end it is bridged to.
constexpr double kMostFacing = 35 * kDegree;
// How far back along the string an end's direction is measured, in widths.
constexpr double kEndDirectionReach = 1.6;
// The least share of a bridge along a faint stretch of string that must be
// faint string.
constexpr double kFaintCover = 0.9;
// An end this many string widths from a branch, pointing at it, is an arm of
// a crossing cut off by a shadow.
constexpr double kCutCrossingReach = 2.6;
// How far that end may point away from the branch's centre.
constexpr double kCutCrossingFacing = 60 * kDegree;

double norm(cv::Point2d v) { return std::hypot(v.x, v.y); }

double angleBetween(cv::Point2d a, cv::Point2d b) {
    const double na = norm(a), nb = norm(b);
    if (na <= 0 || nb <= 0) return std::numbers::pi;
    return std::acos(std::clamp((a.x * b.x + a.y * b.y) / (na * nb), -1.0, 1.0));
}

// The path of the edge of `end`, leaving its node.
std::vector<cv::Point2d> leaving(const SkelGraph& g, int end) {
    std::vector<cv::Point2d> p = g.edges[static_cast<std::size_t>(end / 2)].path;
    if (end % 2 == 1) std::reverse(p.begin(), p.end());
    return p;
}

// The first point of the path leaving by `end` at least `reach` from
// `centre` (the last point when none is).
cv::Point2d pointAway(const SkelGraph& g, int end, cv::Point2d centre, double reach) {
    const std::vector<cv::Point2d> p = leaving(g, end);
    for (const cv::Point2d& q : p)
        if (norm(q - centre) >= reach) return q;
    return p.empty() ? centre : p.back();
}

// The point about `along` from the start of the path leaving by `end`,
// walking along the string: on through the nodes already linked.
cv::Point2d pointAlong(const SkelGraph& g, const std::vector<int>& link, int end, double along) {
    double walked = 0;
    cv::Point2d last;
    bool started = false;
    for (std::size_t hops = 0; hops <= g.edges.size() && end >= 0; ++hops) {
        const std::vector<cv::Point2d> p = leaving(g, end);
        for (const cv::Point2d& q : p) {
            if (started) walked += norm(q - last);
            started = true;
            last = q;
            if (walked >= along) return q;
        }
        end = link[static_cast<std::size_t>(end ^ 1)];
    }
    return last;
}

struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int x) {
        while (parent[static_cast<std::size_t>(x)] != x) x = parent[static_cast<std::size_t>(x)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
        return x;
    }
    void join(int a, int b) { parent[static_cast<std::size_t>(find(a))] = find(b); }
};

// An open end of the string: where it is, which way it points, its edge end.
struct OpenEnd {
    cv::Point2d at;
    cv::Point2d direction;  // outwards, unit
    int end = -1;
};

bool isForeground(const cv::Mat& mask, cv::Point2d p) {
    const int c = static_cast<int>(std::floor(p.x)), r = static_cast<int>(std::floor(p.y));
    if (c < 0 || r < 0 || c >= mask.cols || r >= mask.rows) return false;
    return mask.at<std::uint8_t>(r, c) != 0;
}

// The strands the straight line from `a` to `b` passes over, between the
// string at `a` and the string at `b`: the middle of each, or nothing when
// one is too wide to be a strand crossed.
std::optional<std::vector<cv::Point2d>> strandsBetween(const cv::Mat& mask, cv::Point2d a, cv::Point2d b, double width) {
    const double len = norm(b - a);
    const int steps = std::max(2, static_cast<int>(std::ceil(len / 0.5)));
    std::vector<std::uint8_t> on(static_cast<std::size_t>(steps) + 1);
    for (int k = 0; k <= steps; ++k) on[static_cast<std::size_t>(k)] = isForeground(mask, a + (b - a) * (static_cast<double>(k) / steps));
    int first = 0;
    while (first <= steps && on[static_cast<std::size_t>(first)]) ++first;
    int last = steps;
    while (last >= 0 && on[static_cast<std::size_t>(last)]) --last;
    std::vector<cv::Point2d> middles;
    if (first > last) return middles;  // string all the way: no gap between them
    // The tapered tip of an end: the line leaves the end's strand by its
    // side and meets a pixel or two of its tip again. A strand crossed is
    // about a width across; a speck this short this close to where the
    // line leaves the string is the tip, not a strand.
    const double sample = len / steps;
    const double tipRun = std::max(1.0, 0.35 * width);
    const double tipGap = 1.5;
    for (int k = first; k <= last;) {
        if (!on[static_cast<std::size_t>(k)]) {
            ++k;
            continue;
        }
        // A run, across breaks of a pixel or less: the line grazing a
        // strand's ragged edge leaves it for a sample or two.
        int j = k;
        for (;;) {
            while (j <= last && on[static_cast<std::size_t>(j)]) ++j;
            int resume = j;
            while (resume <= last && !on[static_cast<std::size_t>(resume)]) ++resume;
            if (resume > last || (resume - j) * sample > tipGap - 0.5) break;
            j = resume;
        }
        const double runLength = (j - k) * sample;
        const bool nearStart = (k - first) * sample <= tipGap;
        const bool nearEnd = (last + 1 - j) * sample <= tipGap;
        if (runLength <= tipRun && (nearStart || nearEnd)) {
            k = j;
            continue;
        }
        if (runLength > 2.5 * width + 1.5) return std::nullopt;
        middles.push_back(a + (b - a) * ((k + j - 1) / 2.0 / steps));
        k = j;
    }
    return middles;
}

// Whether the straight line from `a` to `b` runs along a faint stretch of
// string: nearly all of it on `faint` (an empty `faint`: never).
bool alongFaintString(const cv::Mat& faint, const cv::Mat& mask, cv::Point2d a, cv::Point2d b) {
    if (faint.empty() || faint.size() != mask.size()) return false;
    const double len = norm(b - a);
    const int steps = std::max(2, static_cast<int>(std::ceil(len / 0.5)));
    int on = 0;
    for (int k = 0; k <= steps; ++k) on += isForeground(faint, a + (b - a) * (static_cast<double>(k) / steps));
    return on >= kFaintCover * (steps + 1);
}

}  // namespace

Junctions readJunctions(const SkelGraph& g, const cv::Mat& mask, double width, const cv::Mat& faint) {
    Junctions out;
    const std::size_t endCount = g.edges.size() * 2;
    out.link.assign(endCount, -1);
    out.trimAt.assign(endCount, -1);
    out.inside.assign(g.edges.size(), 0);
    const double w = std::max(1.0, width);

    // Junction clusters joined by a short path are one node.
    const double mergeLength = std::max(4.0, 1.8 * w);
    UnionFind groups(g.nodes.size());
    const auto isJunction = [&](int node) {
        const SkelNode& s = g.nodes[static_cast<std::size_t>(node)];
        return !s.isEnd && s.ends.size() >= 3;
    };
    // First the pairs of junctions of three: the two sides of a crossing at
    // a shallow angle lie further apart, as far as the strands run together.
    const double pairLength = std::max(6.0, 4.5 * w);
    std::vector<std::size_t> pairEdges;
    for (std::size_t k = 0; k < g.edges.size(); ++k) {
        const SkelEdge& e = g.edges[k];
        if (e.from < 0 || e.to < 0 || e.from == e.to || e.length > pairLength) continue;
        if (g.nodes[static_cast<std::size_t>(e.from)].isEnd || g.nodes[static_cast<std::size_t>(e.to)].isEnd) continue;
        if (g.nodes[static_cast<std::size_t>(e.from)].ends.size() != 3 || g.nodes[static_cast<std::size_t>(e.to)].ends.size() != 3) continue;
        pairEdges.push_back(k);
    }
    std::sort(pairEdges.begin(), pairEdges.end(), [&](std::size_t a, std::size_t b) { return g.edges[a].length < g.edges[b].length; });
    std::vector<std::uint8_t> paired(g.nodes.size(), 0);
    for (std::size_t k : pairEdges) {
        const SkelEdge& e = g.edges[k];
        if (paired[static_cast<std::size_t>(e.from)] || paired[static_cast<std::size_t>(e.to)]) continue;
        paired[static_cast<std::size_t>(e.from)] = paired[static_cast<std::size_t>(e.to)] = 1;
        groups.join(e.from, e.to);
        out.inside[k] = 1;
    }
    // Then any junctions joined by a path shorter than about a width.
    for (std::size_t k = 0; k < g.edges.size(); ++k) {
        const SkelEdge& e = g.edges[k];
        if (e.from < 0 || e.to < 0 || e.length > mergeLength) continue;
        if (!isJunction(e.from) || !isJunction(e.to)) continue;
        groups.join(e.from, e.to);
        out.inside[k] = 1;
    }
    std::vector<std::vector<int>> members(g.nodes.size());
    for (std::size_t k = 0; k < g.nodes.size(); ++k) members[static_cast<std::size_t>(groups.find(static_cast<int>(k)))].push_back(static_cast<int>(k));

    // A crossing cut by the shadow along the edge of the strand on top: one
    // arm ends just short of a branch, pointing at it. The end is taken into
    // the branch, which then has four arms.
    {
        const auto armsOf = [&](const std::vector<int>& group) {
            int n = 0;
            for (int m : group)
                for (int end : g.nodes[static_cast<std::size_t>(m)].ends) n += !out.inside[static_cast<std::size_t>(end / 2)];
            return n;
        };
        const auto centreOf = [&](const std::vector<int>& group) {
            cv::Point2d c;
            for (int m : group) c += g.nodes[static_cast<std::size_t>(m)].centre;
            return c * (1.0 / static_cast<double>(group.size()));
        };
        const double cutReach = kCutCrossingReach * w;
        std::vector<std::uint8_t> taken(members.size(), 0);
        for (std::size_t k = 0; k < g.nodes.size(); ++k) {
            const SkelNode& endNode = g.nodes[k];
            if (!endNode.isEnd || endNode.ends.size() != 1 || members[k].size() != 1) continue;
            const int arm = endNode.ends[0];
            if (out.inside[static_cast<std::size_t>(arm / 2)]) continue;
            const cv::Point2d outward = endNode.centre - pointAway(g, arm, endNode.centre, 1.5 * w);
            double best = cutReach;
            std::size_t bestRoot = members.size();
            for (std::size_t root = 0; root < members.size(); ++root) {
                if (members[root].empty() || taken[root] || root == k) continue;
                if (g.nodes[static_cast<std::size_t>(members[root][0])].isEnd || armsOf(members[root]) != 3) continue;
                const cv::Point2d to = centreOf(members[root]) - endNode.centre;
                const double d = norm(to);
                if (d >= best || angleBetween(outward, to) > kCutCrossingFacing) continue;
                // The far end of the arm must not be this branch: a spur.
                const SkelEdge& e = g.edges[static_cast<std::size_t>(arm / 2)];
                const int far = arm % 2 == 0 ? e.to : e.from;
                if (far >= 0 && static_cast<std::size_t>(groups.find(far)) == root) continue;
                best = d;
                bestRoot = root;
            }
            if (bestRoot == members.size()) continue;
            taken[bestRoot] = 1;
            members[bestRoot].push_back(static_cast<int>(k));
            members[k].clear();
        }
    }

    std::vector<OpenEnd> openEnds;
    for (std::size_t root = 0; root < members.size(); ++root) {
        const std::vector<int>& group = members[root];
        if (group.empty()) continue;
        cv::Point2d centre;
        for (int m : group) centre += g.nodes[static_cast<std::size_t>(m)].centre;
        centre *= 1.0 / static_cast<double>(group.size());
        double spread = 0;
        for (int m : group) spread = std::max(spread, norm(g.nodes[static_cast<std::size_t>(m)].centre - centre));
        std::vector<int> arms;
        for (int m : group)
            for (int end : g.nodes[static_cast<std::size_t>(m)].ends)
                if (!out.inside[static_cast<std::size_t>(end / 2)]) arms.push_back(end);
        if (arms.empty()) continue;
        const bool isEndPixel = group.size() == 1 && g.nodes[static_cast<std::size_t>(group[0])].isEnd;
        if (arms.size() == 1) {
            openEnds.push_back({centre, cv::Point2d(), arms[0]});
            continue;
        }
        if (isEndPixel) continue;
        if (arms.size() == 2) {
            out.link[static_cast<std::size_t>(arms[0])] = arms[1];
            out.link[static_cast<std::size_t>(arms[1])] = arms[0];
            continue;
        }
        if (arms.size() == 3) {
            out.troubles.push_back({centre.x, centre.y, "a branch"});
            continue;
        }
        if (arms.size() > 4) {
            out.troubles.push_back({centre.x, centre.y, "a junction of " + std::to_string(arms.size()) + " strands"});
            continue;
        }
        // Four arms: pair them straight on, opposite each other round the node.
        const double reach = std::max({3.0, 1.6 * w, spread + 1.2 * w});
        std::array<double, 4> angle{};
        std::array<cv::Point2d, 4> dir{};
        for (std::size_t k = 0; k < 4; ++k) {
            const cv::Point2d d = pointAway(g, arms[k], centre, reach) - centre;
            const double n = norm(d);
            dir[k] = n > 0 ? d * (1.0 / n) : cv::Point2d();
            angle[k] = std::atan2(dir[k].y, dir[k].x);
        }
        std::array<std::size_t, 4> order{0, 1, 2, 3};
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return angle[a] < angle[b]; });
        double leastGap = 2 * std::numbers::pi;
        for (std::size_t k = 0; k < 4; ++k) {
            double gap = angle[order[(k + 1) % 4]] - angle[order[k]];
            if (gap < 0) gap += 2 * std::numbers::pi;
            leastGap = std::min(leastGap, gap);
        }
        const double bend0 = angleBetween(dir[order[0]], -dir[order[2]]);
        const double bend1 = angleBetween(dir[order[1]], -dir[order[3]]);
        if (bend0 > kMostBend || bend1 > kMostBend || leastGap < kLeastCrossingAngle) {
            out.troubles.push_back({centre.x, centre.y, "not a clear crossing"});
            continue;
        }
        FoundCrossing c;
        c.at = centre;
        c.reach = std::max(2.0, spread + 1.2 * w);
        c.ends = {arms[order[0]], arms[order[2]], arms[order[1]], arms[order[3]]};
        const int id = static_cast<int>(out.crossings.size());
        for (std::size_t k = 0; k < 4; k += 2) {
            out.link[static_cast<std::size_t>(c.ends[k])] = c.ends[k + 1];
            out.link[static_cast<std::size_t>(c.ends[k + 1])] = c.ends[k];
        }
        for (int end : c.ends) out.trimAt[static_cast<std::size_t>(end)] = id;
        out.crossings.push_back(c);
    }

    // Ends facing each other: bridged across the strands between them.
    for (OpenEnd& e : openEnds) {
        // Near the end, so that a strand curving through its gap still
        // points across it.
        const cv::Point2d away = pointAlong(g, out.link, e.end, std::max(4.0, kEndDirectionReach * w));
        const cv::Point2d dir = e.at - away;
        const double n = norm(dir);
        e.direction = n > 0 ? dir * (1.0 / n) : cv::Point2d();
    }
    const double gapLength = std::max(6.0, 9.0 * w);
    const double searchLength = std::max(10.0, 16.0 * w);
    struct Candidate {
        double score;
        std::size_t a, b;
        std::vector<cv::Point2d> under;
    };
    std::vector<Candidate> candidates;
    std::vector<std::uint8_t> tooWide(openEnds.size(), 0);
    for (std::size_t a = 0; a < openEnds.size(); ++a) {
        for (std::size_t b = a + 1; b < openEnds.size(); ++b) {
            const OpenEnd& p = openEnds[a];
            const OpenEnd& q = openEnds[b];
            const cv::Point2d v = q.at - p.at;
            const double d = norm(v);
            if (d > searchLength || d <= 0) continue;
            const double ta = angleBetween(p.direction, v), tb = angleBetween(q.direction, -v);
            if (ta > kMostFacing || tb > kMostFacing) continue;
            if (d > gapLength) {
                tooWide[a] = tooWide[b] = 1;
                continue;
            }
            auto under = strandsBetween(mask, p.at, q.at, w);
            if (!under) continue;
            if (under->empty() && d > std::max(3.0, 2.5 * w) && !alongFaintString(faint, mask, p.at, q.at)) {
                tooWide[a] = tooWide[b] = 1;
                continue;
            }
            candidates.push_back({d * (1 + (ta + tb) / (60 * kDegree)), a, b, std::move(*under)});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) { return x.score < y.score; });
    std::vector<std::uint8_t> bridged(openEnds.size(), 0);
    for (Candidate& c : candidates) {
        if (bridged[c.a] || bridged[c.b]) continue;
        bridged[c.a] = bridged[c.b] = 1;
        const int ea = openEnds[c.a].end, eb = openEnds[c.b].end;
        out.link[static_cast<std::size_t>(ea)] = eb;
        out.link[static_cast<std::size_t>(eb)] = ea;
        const int bridge = static_cast<int>(out.bridges.size());
        for (const cv::Point2d& at : c.under) {
            FoundCrossing fc;
            fc.at = at;
            fc.fromGap = true;
            fc.bridge = bridge;
            out.crossings.push_back(fc);
        }
        out.bridges.push_back({ea, eb, std::move(c.under)});
    }
    for (std::size_t a = 0; a < openEnds.size(); ++a)
        if (!bridged[a])
            out.troubles.push_back({openEnds[a].at.x, openEnds[a].at.y, tooWide[a] ? "a gap too wide to bridge" : "an end of the string"});
    return out;
}

}  // namespace cw::vision::detail
