// The skeleton of the string and its graph: the mask thinned to lines one
// pixel wide (on a smaller copy when the string is wide), junction pixels
// gathered into clusters, the paths between clusters and end pixels walked
// pixel by pixel, and short spurs of the thinning pruned.
#include "vision/stages.h"
#include "vision/thinning.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace cw::vision::detail {

namespace {

// The string's width the skeleton is made at, at most.
constexpr double kSkeletonWidth = 5.0;

struct PixelGraph {
    int cols = 0;  // of the padded image
    int rows = 0;
    std::vector<std::uint8_t> on;     // skeleton pixel
    std::vector<std::uint8_t> count;  // its skeleton neighbours
    std::vector<int> cluster;         // junction cluster, -1 for none
    std::vector<std::uint8_t> seen;
    std::array<int, 8> step{};        // offsets of the eight neighbours
};

// Takes out the pixels the thinning leaves on stairs and corners: a pixel
// of two or more neighbours whose removal changes neither the string's
// connections nor its holes (a simple point: Yokoi's 8-connectivity number
// is one). Otherwise such a pixel counts three neighbours and would be taken
// for a junction, and a cluster of them drawn out along a strand moves a
// crossing's centre off the crossing. Done in raster order, one pixel at a
// time, so that the lines stay connected.
void removeStairs(PixelGraph& pg) {
    // The ring of neighbours from the east, counterclockwise (indices into step).
    constexpr std::array<int, 8> kRing{3, 2, 1, 0, 7, 6, 5, 4};
    for (int r = 1; r + 1 < pg.rows; ++r) {
        for (int c = 1; c + 1 < pg.cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(pg.cols) + static_cast<std::size_t>(c);
            if (!pg.on[i]) continue;
            std::array<int, 8> off{};  // 1 where the ring's neighbour is background
            int neighbours = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                const bool on = pg.on[static_cast<std::size_t>(static_cast<long>(i) + pg.step[static_cast<std::size_t>(kRing[k])])] != 0;
                off[k] = on ? 0 : 1;
                neighbours += on;
            }
            if (neighbours < 2) continue;  // an end stays
            int connectivity = 0;
            for (std::size_t k = 0; k < 8; k += 2)
                connectivity += off[k] - off[k] * off[(k + 1) % 8] * off[(k + 2) % 8];
            if (connectivity == 1) pg.on[i] = 0;
        }
    }
}

// Whether every pixel of `mask` (a box of the string) lies within about a
// string's `width` of `skeleton` (its thinning, padded by two pixels).
bool coversString(const cv::Mat& mask, const cv::Mat& skeleton, double width) {
    cv::Mat notSkeleton;
    cv::compare(skeleton, 0, notSkeleton, cv::CMP_EQ);
    cv::Mat distance;
    cv::distanceTransform(notSkeleton, distance, cv::DIST_L2, 3);
    const double most = width + 1.5;
    for (int r = 0; r < mask.rows; ++r) {
        const std::uint8_t* m = mask.ptr<std::uint8_t>(r);
        const float* d = distance.ptr<float>(r + 2) + 2;
        for (int c = 0; c < mask.cols; ++c)
            if (m[c] && d[c] > most) return false;
    }
    return true;
}

double pathLength(const SkelEdge& e, const std::vector<SkelNode>& nodes) {
    double len = 0;
    cv::Point2d last = e.from >= 0 ? nodes[static_cast<std::size_t>(e.from)].centre : e.path.front();
    for (const cv::Point2d& p : e.path) {
        len += std::hypot(p.x - last.x, p.y - last.y);
        last = p;
    }
    if (e.to >= 0) {
        const cv::Point2d& c = nodes[static_cast<std::size_t>(e.to)].centre;
        len += std::hypot(c.x - last.x, c.y - last.y);
    } else if (e.from < 0 && !e.path.empty()) {
        len += std::hypot(e.path.front().x - last.x, e.path.front().y - last.y);
    }
    return len;
}

// The nodes' ends made again from the edges, leaving out the edges marked dead
// and numbering the others anew.
void renumber(SkelGraph& g, const std::vector<std::uint8_t>& dead) {
    std::vector<SkelEdge> kept;
    for (std::size_t k = 0; k < g.edges.size(); ++k)
        if (!dead[k]) kept.push_back(std::move(g.edges[k]));
    g.edges = std::move(kept);
    for (SkelNode& node : g.nodes) node.ends.clear();
    for (std::size_t k = 0; k < g.edges.size(); ++k) {
        const SkelEdge& e = g.edges[k];
        if (e.from >= 0) g.nodes[static_cast<std::size_t>(e.from)].ends.push_back(endId(static_cast<int>(k), 0));
        if (e.to >= 0) g.nodes[static_cast<std::size_t>(e.to)].ends.push_back(endId(static_cast<int>(k), 1));
    }
}

// Joins the two paths at every junction cluster of only two (a corner of
// the thinning, or a junction left so by pruning) into one.
void joinPassNodes(SkelGraph& g) {
    std::vector<std::uint8_t> dead(g.edges.size(), 0);
    bool any = false;
    for (std::size_t id = 0; id < g.nodes.size(); ++id) {
        SkelNode& node = g.nodes[id];
        if (node.isEnd || node.ends.size() != 2) continue;
        const int a = node.ends[0], b = node.ends[1];
        const std::size_t ea = static_cast<std::size_t>(a / 2), eb = static_cast<std::size_t>(b / 2);
        any = true;
        if (ea == eb) {
            // A closed path through this node only.
            SkelEdge& e = g.edges[ea];
            e.path.push_back(node.centre);
            e.from = e.to = -1;
            e.length = pathLength(e, g.nodes);
            node.ends.clear();
            continue;
        }
        SkelEdge first = g.edges[ea];
        SkelEdge second = g.edges[eb];
        if (a % 2 == 0) {  // make `first` end at the node
            std::reverse(first.path.begin(), first.path.end());
            std::swap(first.from, first.to);
        }
        if (b % 2 == 1) {  // and `second` start there
            std::reverse(second.path.begin(), second.path.end());
            std::swap(second.from, second.to);
        }
        SkelEdge joined;
        joined.from = first.from;
        joined.to = second.to;
        joined.path = std::move(first.path);
        joined.path.push_back(node.centre);
        joined.path.insert(joined.path.end(), second.path.begin(), second.path.end());
        joined.length = pathLength(joined, g.nodes);
        g.edges[ea] = std::move(joined);
        dead[eb] = 1;
        node.ends.clear();
        // The far nodes' ends, made again from the edges.
        for (SkelNode& other : g.nodes) other.ends.clear();
        for (std::size_t k = 0; k < g.edges.size(); ++k) {
            if (dead[k]) continue;
            const SkelEdge& e = g.edges[k];
            if (e.from >= 0) g.nodes[static_cast<std::size_t>(e.from)].ends.push_back(endId(static_cast<int>(k), 0));
            if (e.to >= 0) g.nodes[static_cast<std::size_t>(e.to)].ends.push_back(endId(static_cast<int>(k), 1));
        }
    }
    if (any) renumber(g, dead);
}

}  // namespace

SkelGraph skeletonGraph(const cv::Mat& mask, double width, const std::atomic<bool>* cancel) {
    SkelGraph g;
    if (mask.empty() || cv::countNonZero(mask) == 0) return g;
    const auto stop = [&] { return cancel != nullptr && cancel->load(std::memory_order_relaxed); };

    // A smaller copy for a wide string: quicker, and fewer spurs. The
    // thinning can wear a band two pixels thick on a slant away altogether,
    // and the smaller copy's stairs can come to that: when the skeleton
    // leaves part of the string far from it, the mask is thinned as it is.
    cv::Mat work = mask;
    double fx = 1, fy = 1;
    cv::Rect box;
    cv::Mat skel;
    const auto thinWork = [&] {
        box = cv::boundingRect(work);
        if (box.area() == 0) return;
        cv::Mat roi;
        cv::copyMakeBorder(work(box), roi, 2, 2, 2, 2, cv::BORDER_CONSTANT, cv::Scalar(0));
        thinZhangSuen(roi, skel);
    };
    if (width > kSkeletonWidth + 2) {
        const double f = width / kSkeletonWidth;
        const cv::Size size(std::max(1, static_cast<int>(std::lround(mask.cols / f))),
                            std::max(1, static_cast<int>(std::lround(mask.rows / f))));
        cv::resize(mask, work, size, 0, 0, cv::INTER_AREA);
        cv::threshold(work, work, 127, 255, cv::THRESH_BINARY);
        fx = static_cast<double>(mask.cols) / size.width;
        fy = static_cast<double>(mask.rows) / size.height;
        thinWork();
        if (box.area() > 0 && !coversString(work(box), skel, kSkeletonWidth)) {
            work = mask;
            fx = fy = 1;
            thinWork();
        }
    } else {
        thinWork();
    }
    if (box.area() == 0) return g;
    if (stop()) return g;

    PixelGraph pg;
    pg.cols = skel.cols;
    pg.rows = skel.rows;
    const std::size_t n = static_cast<std::size_t>(pg.cols) * static_cast<std::size_t>(pg.rows);
    pg.on.assign(n, 0);
    for (int r = 1; r + 1 < pg.rows; ++r) {
        const std::uint8_t* s = skel.ptr<std::uint8_t>(r);
        for (int c = 1; c + 1 < pg.cols; ++c) pg.on[static_cast<std::size_t>(r) * pg.cols + c] = s[c] ? 1 : 0;
    }
    const int W = pg.cols;
    pg.step = {-W - 1, -W, -W + 1, 1, W + 1, W, W - 1, -1};
    removeStairs(pg);
    pg.count.assign(n, 0);
    for (std::size_t i = static_cast<std::size_t>(W); i + static_cast<std::size_t>(W) < n; ++i) {
        if (!pg.on[i]) continue;
        int k = 0;
        for (int d : pg.step) k += pg.on[static_cast<std::size_t>(static_cast<long>(i) + d)];
        pg.count[i] = static_cast<std::uint8_t>(k);
    }
    const auto toWorking = [&](std::size_t i) {
        const int c = static_cast<int>(i % static_cast<std::size_t>(W)) - 2 + box.x;
        const int r = static_cast<int>(i / static_cast<std::size_t>(W)) - 2 + box.y;
        return cv::Point2d((c + 0.5) * fx, (r + 0.5) * fy);
    };

    // Junction clusters: pixels of three or more neighbours, 8-connected.
    pg.cluster.assign(n, -1);
    std::vector<std::vector<std::size_t>> clusterPixels;
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < n; ++i) {
        if (!pg.on[i] || pg.count[i] < 3 || pg.cluster[i] >= 0) continue;
        const int id = static_cast<int>(clusterPixels.size());
        clusterPixels.emplace_back();
        stack.assign(1, i);
        pg.cluster[i] = id;
        while (!stack.empty()) {
            const std::size_t p = stack.back();
            stack.pop_back();
            clusterPixels.back().push_back(p);
            for (int d : pg.step) {
                const std::size_t q = static_cast<std::size_t>(static_cast<long>(p) + d);
                if (pg.on[q] && pg.count[q] >= 3 && pg.cluster[q] < 0) {
                    pg.cluster[q] = id;
                    stack.push_back(q);
                }
            }
        }
    }
    for (const auto& pixels : clusterPixels) {
        SkelNode node;
        for (std::size_t p : pixels) node.centre += toWorking(p);
        node.centre *= 1.0 / static_cast<double>(pixels.size());
        g.nodes.push_back(node);
    }

    pg.seen.assign(n, 0);
    const auto endNodeOf = [&](std::size_t p) {
        SkelNode node;
        node.centre = toWorking(p);
        node.isEnd = true;
        g.nodes.push_back(node);
        return static_cast<int>(g.nodes.size()) - 1;
    };
    const auto addEdge = [&](SkelEdge e) {
        const int id = static_cast<int>(g.edges.size());
        e.length = pathLength(e, g.nodes);
        if (e.from >= 0) g.nodes[static_cast<std::size_t>(e.from)].ends.push_back(endId(id, 0));
        if (e.to >= 0) g.nodes[static_cast<std::size_t>(e.to)].ends.push_back(endId(id, 1));
        g.edges.push_back(std::move(e));
    };
    // Walks from `cur` (not a junction pixel, so with at most two
    // neighbours), having come from `prev`, until a cluster, an end pixel or
    // a pixel already walked (false: a closed path).
    const auto walk = [&](SkelEdge& e, std::size_t cur, std::size_t prev) {
        for (;;) {
            pg.seen[cur] = 1;
            e.path.push_back(toWorking(cur));
            std::size_t next = n;
            for (int d : pg.step) {
                const std::size_t q = static_cast<std::size_t>(static_cast<long>(cur) + d);
                if (pg.on[q] && q != prev) next = q;
            }
            if (next == n) {
                e.to = endNodeOf(cur);
                return true;
            }
            if (pg.cluster[next] >= 0) {
                e.to = pg.cluster[next];
                return true;
            }
            if (pg.seen[next]) return false;
            prev = cur;
            cur = next;
        }
    };

    // The arms of each cluster.
    for (std::size_t id = 0; id < clusterPixels.size(); ++id) {
        if (stop()) return g;
        for (std::size_t p : clusterPixels[id]) {
            for (int d : pg.step) {
                const std::size_t q = static_cast<std::size_t>(static_cast<long>(p) + d);
                if (!pg.on[q] || pg.cluster[q] >= 0 || pg.seen[q]) continue;
                SkelEdge e;
                e.from = static_cast<int>(id);
                if (!walk(e, q, p)) continue;
                if (e.to == e.from && e.path.size() <= 3) continue;  // a nub of the cluster
                addEdge(std::move(e));
            }
        }
    }
    // Paths from end to end, then closed paths without a node.
    for (std::size_t i = 0; i < n; ++i) {
        if (!pg.on[i] || pg.seen[i] || pg.count[i] != 1) continue;
        SkelEdge e;
        e.from = endNodeOf(i);
        pg.seen[i] = 1;
        e.path.push_back(toWorking(i));
        std::size_t next = n;
        for (int d : pg.step) {
            const std::size_t q = static_cast<std::size_t>(static_cast<long>(i) + d);
            if (pg.on[q]) next = q;
        }
        if (next == n || pg.seen[next] || pg.cluster[next] >= 0) continue;
        if (!walk(e, next, i)) continue;
        addEdge(std::move(e));
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!pg.on[i] || pg.seen[i] || pg.count[i] != 2) continue;
        if (stop()) return g;
        SkelEdge e;
        std::size_t prev = n;
        for (int d : pg.step) {
            const std::size_t q = static_cast<std::size_t>(static_cast<long>(i) + d);
            if (pg.on[q]) prev = q;
        }
        walk(e, i, prev);
        if (e.path.size() >= 4 && e.to < 0) addEdge(std::move(e));
    }

    if (stop()) return g;
    joinPassNodes(g);
    // Spurs of the thinning: short paths from a junction to an end.
    const double spur = std::max(3.0, 0.9 * width);
    std::vector<std::uint8_t> dropEdge(g.edges.size(), 0);
    bool dropped = false;
    for (std::size_t k = 0; k < g.edges.size(); ++k) {
        const SkelEdge& e = g.edges[k];
        if (e.from < 0 || e.to < 0 || e.length >= spur) continue;
        const bool fromEnd = g.nodes[static_cast<std::size_t>(e.from)].isEnd;
        const bool toEnd = g.nodes[static_cast<std::size_t>(e.to)].isEnd;
        if (fromEnd == toEnd) continue;
        const SkelNode& junction = g.nodes[static_cast<std::size_t>(fromEnd ? e.to : e.from)];
        if (junction.ends.size() < 3) continue;
        dropEdge[k] = 1;
        dropped = true;
    }
    if (dropped) {
        renumber(g, dropEdge);
        joinPassNodes(g);
    }
    return g;
}

}  // namespace cw::vision::detail
