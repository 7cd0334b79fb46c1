// Label placement: a greedy search over positions in the sectors round each
// crossing, the most hemmed-in crossings first, with uniform grids so that a
// box is tested only against the strands and labels near it.
#include "drawing/labels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace cw::drawing {
namespace {

// Grows the box by `by` on every side, so a plain overlap test against the grown box keeps that
// much room between the two.
Box inflated(const Box& b, double by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

Box boxAt(Point c, double w, double h) { return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2}; }

// Per axis, how far the point lies beyond the box (0 inside its span). E.g. p = (3, 0) and a box
// spanning x 0..1, y -1..1 give dx = 2, dy = 0, so 2; any point inside gives 0.
double distanceToBox(Point p, const Box& b) {
    const double dx = std::max({b.x0 - p.x, 0.0, p.x - b.x1});
    const double dy = std::max({b.y0 - p.y, 0.0, p.y - b.y1});
    return std::hypot(dx, dy);
}

// Items by the cells their boxes cover: per cell a list of items, linked
// through one array (most cells of a large drawing stay empty).
class Grid {
public:
    // The cell is at least 1e-9 so the divisions stay finite, and each axis gets 1 to 512 cells.
    // E.g. an extent 10 wide with cell 0.5 gets 20 columns. Anything outside the extent is filed
    // in the border cells.
    Grid(const Box& extent, double cell) : extent_(extent), cell_(std::max(cell, 1e-9)) {
        nx_ = std::clamp(static_cast<int>(std::ceil(extent.width() / cell_)), 1, 512);
        ny_ = std::clamp(static_cast<int>(std::ceil(extent.height() / cell_)), 1, 512);
        head_.assign(static_cast<size_t>(nx_) * static_cast<size_t>(ny_), -1);
    }

    // The item is put at the front of the list of every cell its box covers, so one item can sit
    // in many cells. `stamp_` grows to cover `id` so that `any` can mark it.
    void insert(const Box& b, int id) {
        forCells(b, [&](int& head) {
            entries_.push_back({id, head});
            head = static_cast<int>(entries_.size()) - 1;
            return false;
        });
        if (id >= static_cast<int>(stamp_.size())) stamp_.resize(static_cast<size_t>(id) + 1, 0);
    }

    // Whether `hit` holds for any item in the cells that `b` covers.
    template <class Hit>
    bool any(const Box& b, Hit&& hit) {
        // A new round number marks this query, so an item listed in several covered cells is
        // tested once, without clearing `stamp_`.
        ++round_;
        return forCells(b, [&](int& head) {
            for (int e = head; e >= 0; e = entries_[static_cast<size_t>(e)].next) {
                const int id = entries_[static_cast<size_t>(e)].id;
                if (stamp_[static_cast<size_t>(id)] == round_) continue;
                stamp_[static_cast<size_t>(id)] = round_;
                if (hit(id)) return true;
            }
            return false;
        });
    }

private:
    template <class F>
    bool forCells(const Box& b, F&& f) {
        auto ix = [&](double x) {
            return std::clamp(static_cast<int>(std::floor((x - extent_.x0) / cell_)), 0, nx_ - 1);
        };
        auto iy = [&](double y) {
            return std::clamp(static_cast<int>(std::floor((y - extent_.y0) / cell_)), 0, ny_ - 1);
        };
        const int x0 = ix(b.x0), x1 = ix(b.x1), y0 = iy(b.y0), y1 = iy(b.y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (f(head_[static_cast<size_t>(y) * static_cast<size_t>(nx_) + static_cast<size_t>(x)])) return true;
        return false;
    }

    struct Entry {
        int id;
        int next;  // the cell's next entry, -1 after the last
    };
    Box extent_;
    double cell_;
    int nx_ = 1, ny_ = 1;
    std::vector<int> head_;  // per cell: its first entry, -1 when empty
    std::vector<Entry> entries_;
    std::vector<unsigned> stamp_;
    unsigned round_ = 0;
};

struct Candidate {
    Point centre;
    double score;
    int made;  // its place among the candidates made, for ties
};

}  // namespace

// Disjoint spans on either axis rule the segment out first. Otherwise it meets the box exactly
// when the segment's line has box corners on both sides. Touching counts, since zero sets both
// flags.
bool segmentMeetsBox(Point a, Point b, const Box& box) {
    if (std::max(a.x, b.x) < box.x0 || std::min(a.x, b.x) > box.x1 || std::max(a.y, b.y) < box.y0 ||
        std::min(a.y, b.y) > box.y1)
        return false;
    // The box's corners on both sides of the segment's line (or on it).
    const double dx = b.x - a.x, dy = b.y - a.y;
    bool neg = false, pos = false;
    for (Point c : {Point{box.x0, box.y0}, Point{box.x1, box.y0}, Point{box.x0, box.y1}, Point{box.x1, box.y1}}) {
        // The cross product of the segment's direction with the corner's offset from a; its sign
        // tells the corner's side of the line.
        const double s = dx * (c.y - a.y) - dy * (c.x - a.x);
        neg = neg || s <= 0;
        pos = pos || s >= 0;
    }
    return neg && pos;
}

std::vector<PlacedLabel> placeLabels(const Drawing& d, const LabelOptions& options) {
    std::vector<PlacedLabel> out;
    const size_t n = d.crossings.size();
    if (!d.ok || n == 0) return out;
    out.resize(n);

    auto fullSize = [&](size_t c) {
        if (c < options.sizes.size()) return options.sizes[c];
        return Point{options.defaultWidth, options.defaultHeight};
    };
    double largest = 0;
    // The largest side of any label, at least 1e-6, so that the margin and the cell size below are
    // positive.
    for (size_t c = 0; c < n; ++c) largest = std::max({largest, fullSize(c).x, fullSize(c).y});
    largest = std::max(largest, 1e-6);

    // The strands, as segments in a grid.
    struct Segment {
        Point a, b;
    };
    std::vector<Segment> segments;
    for (const Piece& piece : d.pieces)
        for (size_t k = 1; k < piece.points.size(); ++k) segments.push_back({piece.points[k - 1], piece.points[k]});
    // The grid's extent is the drawing's box grown by the search's reach plus two label sizes, so
    // candidate boxes mostly fall inside it.
    const double margin = options.reach * largest + 2 * largest;
    const Box extent{d.minX - margin, d.minY - margin, d.maxX + margin, d.maxY + margin};
    // At least one label size, and coarse enough that the extent needs at most 512 cells per side,
    // matching Grid's clamp. E.g. an extent 1000 wide with labels of 0.5 gives a cell of 1000 /
    // 512 ≈ 1.95.
    const double cell = std::max(largest, std::max(extent.width(), extent.height()) / 512);
    Grid strands(extent, cell);
    for (size_t s = 0; s < segments.size(); ++s) {
        const Segment& g = segments[s];
        strands.insert({std::min(g.a.x, g.b.x), std::min(g.a.y, g.b.y), std::max(g.a.x, g.b.x), std::max(g.a.y, g.b.y)},
                       static_cast<int>(s));
    }
    // The grid finds the segments whose bounding boxes share a cell with the widened box; each is
    // then tested exactly against that widened box, which keeps `clearance`.
    auto meetsStrand = [&](const Box& b) {
        const Box wide = inflated(b, options.clearance);
        return strands.any(wide, [&](int s) {
            return segmentMeetsBox(segments[static_cast<size_t>(s)].a, segments[static_cast<size_t>(s)].b, wide);
        });
    };
    // Obstacles are few and are tested one by one, without a grid.
    auto meetsObstacle = [&](const Box& b) {
        const Box wide = inflated(b, options.clearance);
        return std::any_of(options.obstacles.begin(), options.obstacles.end(),
                           [&](const Box& o) { return o.intersects(wide); });
    };

    // The directions of the four strands leaving each crossing.
    std::map<std::pair<double, double>, size_t> crossingAt;
    // Keyed by exact coordinates: a piece end adds an arm only where it equals a crossing's point
    // exactly.
    for (size_t c = 0; c < n; ++c) crossingAt[{d.crossings[c].at.x, d.crossings[c].at.y}] = c;
    std::vector<std::vector<double>> arms(n);
    for (const Piece& piece : d.pieces) {
        if (piece.points.size() < 2) continue;
        auto arm = [&](Point end, Point next) {
            const auto it = crossingAt.find({end.x, end.y});
            if (it != crossingAt.end()) arms[it->second].push_back(std::atan2(next.y - end.y, next.x - end.x));
        };
        // Each piece gives an arm at its start, and one at its end pointing back along its last
        // segment, so both ends point away from their crossing.
        arm(piece.points.front(), piece.points[1]);
        arm(piece.points.back(), piece.points.end()[-2]);
    }

    // The positions tried for a label of size w x h round crossing c, each
    // shown to `visit` with its score (lower is better), in no set order.
    auto eachCandidate = [&](size_t c, double w, double h, auto&& visit) {
        // The sorted arm angles cut the circle into sectors, the last wrapping through 2π. E.g.
        // arms at -π/2, 0, π/2 and π give four sectors of width π/2, the last running from π to
        // 3π/2.
        std::vector<double> angles = arms[c];
        std::sort(angles.begin(), angles.end());
        struct Sector {
            double from, width;
        };
        std::vector<Sector> sectors;
        if (angles.empty()) {
            sectors.push_back({0, 2 * std::numbers::pi});
        } else {
            for (size_t k = 0; k < angles.size(); ++k) {
                const double from = angles[k];
                const double to = k + 1 < angles.size() ? angles[k + 1] : angles[0] + 2 * std::numbers::pi;
                sectors.push_back({from, to - from});
            }
        }
        // The widest sector is tried first and gets rank 0, the smallest bias.
        std::sort(sectors.begin(), sectors.end(), [](const Sector& a, const Sector& b) { return a.width > b.width; });
        const Point at = d.crossings[c].at;
        const double unit = std::max(h, 1e-9);
        const double least =
            std::max(options.minDistance, c < options.minDistances.size() ? options.minDistances[c] : 0.0);
        // Radii run from half the label's smaller side (or the least distance) out to `reach`
        // heights beyond that plus half its larger side. E.g. a 0.5 x 0.4 label with reach 4 goes
        // from 0.2 to 2.05 in steps of 0.08.
        const double first = std::max(0.5 * std::min(w, h), least);
        const double last = first + options.reach * unit + 0.5 * std::max(w, h);
        // The sector's middle first, then pairs ever further out on either side.
        static constexpr double kShares[] = {0.5, 0.38, 0.62, 0.26, 0.74, 0.14, 0.86};
        for (size_t rank = 0; rank < sectors.size(); ++rank) {
            const Sector& s = sectors[rank];
            for (double share : kShares) {
                const double a = s.from + share * s.width;
                const double cosine = std::cos(a), sine = std::sin(a);
                // Score = distance in label heights + up to 0.54 for leaving the sector's middle +
                // 0.6 per sector rank. E.g. rank 1, share 0.38, r = 0.4, h = 0.4 gives 1 + 0.18 +
                // 0.6 = 1.78.
                const double spread = 1.5 * std::abs(share - 0.5), rankBias = 0.6 * static_cast<double>(rank);
                for (double r = first; r <= last; r += 0.2 * unit) {
                    const Point centre{at.x + r * cosine, at.y + r * sine};
                    if (least > 0 && distanceToBox(at, boxAt(centre, w, h)) < least) continue;
                    visit(centre, r / unit + spread + rankBias);
                }
            }
        }
    };
    // The same shown to `visit` best first (ties in the order made) until
    // it returns true: a heap, since the first few nearly always do.
    std::vector<Candidate> list;
    // `list` is reused between calls. With `later` as the ordering, the heap's top is the lowest
    // score, ties going to the earlier made. Each pop_heap moves it to `end[-1]`.
    auto bestFirst = [&](size_t c, double w, double h, auto&& visit) {
        list.clear();
        eachCandidate(c, w, h, [&](Point centre, double score) {
            list.push_back({centre, score, static_cast<int>(list.size())});
        });
        auto later = [](const Candidate& a, const Candidate& b) {
            return a.score > b.score || (a.score == b.score && a.made > b.made);
        };
        std::make_heap(list.begin(), list.end(), later);
        for (auto end = list.end(); end != list.begin(); --end) {
            std::pop_heap(list.begin(), end, later);
            if (visit(end[-1])) return;
        }
    };

    // The most hemmed-in crossings choose first.
    std::vector<size_t> order(n);
    // Counts the full-size candidates clear of strands and obstacles; no labels are placed yet.
    // The stable sort keeps the crossings' own order among equal counts.
    std::vector<int> room(n, 0);
    for (size_t c = 0; c < n; ++c) {
        order[c] = c;
        const Point size = fullSize(c);
        eachCandidate(c, size.x, size.y, [&](Point centre, double) {
            const Box b = boxAt(centre, size.x, size.y);
            room[c] += !meetsStrand(b) && !meetsObstacle(b);
        });
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return room[a] < room[b]; });

    Grid labels(extent, cell);
    std::vector<Box> placed(n);
    auto meetsLabel = [&](const Box& b) {
        const Box wide = inflated(b, options.spacing);
        return labels.any(wide, [&](int id) { return placed[static_cast<size_t>(id)].intersects(wide); });
    };
    // Sizes are tried from full down. The tolerance lets a leastShrink of 0.2 allow 0.22 but stop
    // before 0.19.
    static constexpr double kShrinks[] = {1, 0.85, 0.72, 0.61, 0.52, 0.44, 0.37, 0.31, 0.26, 0.22, 0.19, 0.16};
    for (size_t c : order) {
        const Point size = fullSize(c);
        bool done = false;
        for (double shrink : kShrinks) {
            if (shrink < options.leastShrink - 1e-12) break;
            const double w = size.x * shrink, h = size.y * shrink;
            // Assigning true to `done` both records success and ends the search at this candidate.
            bestFirst(c, w, h, [&](const Candidate& k) {
                const Box b = boxAt(k.centre, w, h);
                if (meetsStrand(b) || meetsObstacle(b) || meetsLabel(b)) return false;
                out[c] = {k.centre, shrink, true, b};
                return done = true;
            });
            if (done) break;
        }
        if (!done) {
            // Nowhere clear: the smallest size, where it meets the fewest things.
            const double shrink = std::max(options.leastShrink, kShrinks[std::size(kShrinks) - 1]);
            const double w = size.x * shrink, h = size.y * shrink;
            int fewest = 1 << 30;
            bestFirst(c, w, h, [&](const Candidate& k) {
                const Box b = boxAt(k.centre, w, h);
                // A strand counts double, so meeting an obstacle and a label ties with meeting one
                // strand. The strict < keeps the best-scored spot among equals.
                const int bad = 2 * meetsStrand(b) + meetsObstacle(b) + meetsLabel(b);
                if (bad < fewest) {
                    fewest = bad;
                    out[c] = {k.centre, shrink, false, b};
                }
                return false;
            });
            // No candidate was made at all (every radius fell inside the least distance), so the
            // label is centred on its crossing.
            if (fewest == 1 << 30) out[c] = {d.crossings[c].at, shrink, false, boxAt(d.crossings[c].at, w, h)};
        }
        // Recorded under the crossing's index, so every later crossing keeps clear of it.
        placed[c] = out[c].box;
        labels.insert(placed[c], static_cast<int>(c));
    }
    return out;
}

// Uses the default options. No labels come back for a drawing that is not ok or has no crossings,
// and then every `labelAt` is left as it was.
void assignLabelPositions(Drawing& d) {
    const std::vector<PlacedLabel> placed = placeLabels(d);
    for (size_t c = 0; c < placed.size(); ++c) d.crossings[c].labelAt = placed[c].centre;
}

}  // namespace cw::drawing
