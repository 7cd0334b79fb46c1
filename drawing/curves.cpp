#include "drawing/curves.h"

#include <algorithm>
#include <cmath>

#include "drawing/geometry.h"

namespace cw::drawing {
namespace {

using Eigen::Vector2d;

constexpr int kSamplesPerSpan = 6;

// Centripetal Catmull-Rom through p1..p2 with neighbours p0 and p3, sampled.
void catmullRom(const Vector2d& p0, const Vector2d& p1, const Vector2d& p2, const Vector2d& p3, int samples,
                std::vector<Point>& out) {
    auto knot = [](const Vector2d& a, const Vector2d& b) { return std::sqrt(std::max((b - a).norm(), 1e-12)); };
    const double t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
    auto lerp = [](const Vector2d& a, const Vector2d& b, double ta, double tb, double t) -> Vector2d {
        return a + (b - a) * ((t - ta) / (tb - ta));
    };
    for (int s = 1; s <= samples; ++s) {
        const double t = t1 + (t2 - t1) * s / samples;
        const Vector2d a1 = lerp(p0, p1, t0, t1, t), a2 = lerp(p1, p2, t1, t2, t), a3 = lerp(p2, p3, t2, t3, t);
        const Vector2d b1 = lerp(a1, a2, t0, t2, t), b2 = lerp(a2, a3, t1, t3, t);
        out.push_back(toPoint(lerp(b1, b2, t1, t2, t)));
    }
}

bool segmentsCross(Point a, Point b, Point c, Point d) {
    const Vector2d pa = toVector(a), pb = toVector(b), pc = toVector(c), pd = toVector(d);
    const double d1 = cross(pb - pa, pc - pa), d2 = cross(pb - pa, pd - pa);
    const double d3 = cross(pd - pc, pa - pc), d4 = cross(pd - pc, pb - pc);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// Whether polyline a crosses itself away from neighbouring segments.
bool crossesItself(const std::vector<Point>& a) {
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        for (std::size_t j = i + 2; j + 1 < a.size(); ++j)
            if (segmentsCross(a[i], a[i + 1], a[j], a[j + 1])) return true;
    return false;
}

// The segments of a set of polylines filed in a uniform grid by their
// extents, so that a line is tested only against segments near it. A line
// that changes is filed again under a new version; entries of its old
// versions are passed over.
class SegmentGrid {
public:
    explicit SegmentGrid(const std::vector<std::vector<Point>>& lines) : lines_(lines), version_(lines.size(), 0) {
        std::size_t segments = 0;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool first = true;
        for (const auto& line : lines) {
            segments += line.empty() ? 0 : line.size() - 1;
            for (const Point& p : line) {
                if (first) {
                    x0 = x1 = p.x;
                    y0 = y1 = p.y;
                    first = false;
                }
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
        }
        // About one cell per segment.
        const double w = std::max(x1 - x0, 1e-300), h = std::max(y1 - y0, 1e-300);
        const double side = std::sqrt(w * h / static_cast<double>(std::max<std::size_t>(segments, 1)));
        // No more cells than segments; one when the extent is degenerate.
        const double most = static_cast<double>(std::clamp<std::size_t>(segments, 1, 1024));
        const bool usable = side > 0 && std::isfinite(side);
        columns_ = usable ? std::clamp(static_cast<int>(std::min(w / side, most)), 1, 1024) : 1;
        rows_ = usable ? std::clamp(static_cast<int>(std::min(h / side, most)), 1, 1024) : 1;
        x0_ = x0;
        y0_ = y0;
        cellW_ = w / columns_;
        cellH_ = h / rows_;
        cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
        for (std::size_t i = 0; i < lines.size(); ++i) file(i);
    }

    // Files line i again, as it now is.
    void refile(std::size_t i) {
        ++version_[i];
        file(i);
    }

    // Whether line i crosses another line away from their ends.
    bool crossesOther(std::size_t i) const {
        const auto& a = lines_[i];
        for (std::size_t s = 0; s + 1 < a.size(); ++s) {
            bool crosses = false;
            visit(a[s], a[s + 1], [&](const Entry& e) {
                if (e.line == i || e.version != version_[e.line]) return false;
                const auto& b = lines_[e.line];
                return crosses = segmentsCross(a[s], a[s + 1], b[e.segment], b[e.segment + 1]);
            });
            if (crosses) return true;
        }
        return false;
    }

private:
    struct Entry {
        std::size_t line;
        std::size_t segment;
        int version;
    };

    static int cellOf(double at, int count) {
        if (!(at >= 0)) return 0;  // NaN included
        return at >= count ? count - 1 : static_cast<int>(at);
    }
    int column(double x) const { return cellOf((x - x0_) / cellW_, columns_); }
    int row(double y) const { return cellOf((y - y0_) / cellH_, rows_); }

    // Calls f on the index of each cell that the extent of segment pq
    // meets, until f returns true; returns whether it did.
    template <typename F>
    bool eachCell(Point p, Point q, F f) const {
        const int c0 = column(std::min(p.x, q.x)), c1 = column(std::max(p.x, q.x));
        const int r0 = row(std::min(p.y, q.y)), r1 = row(std::max(p.y, q.y));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                if (f(static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c)))
                    return true;
        return false;
    }

    // Calls f on each entry in the cells that the extent of segment pq
    // meets, until f returns true.
    template <typename F>
    void visit(Point p, Point q, F f) const {
        eachCell(p, q, [&](std::size_t cell) {
            for (const Entry& e : cells_[cell])
                if (f(e)) return true;
            return false;
        });
    }

    void file(std::size_t i) {
        const auto& a = lines_[i];
        for (std::size_t s = 0; s + 1 < a.size(); ++s)
            eachCell(a[s], a[s + 1], [&](std::size_t cell) {
                cells_[cell].push_back({i, s, version_[i]});
                return false;
            });
    }

    const std::vector<std::vector<Point>>& lines_;
    std::vector<int> version_;
    double x0_ = 0, y0_ = 0, cellW_ = 1, cellH_ = 1;
    int columns_ = 1, rows_ = 1;
    std::vector<std::vector<Entry>> cells_;
};

}  // namespace

std::vector<Piece> tracePieces(const PlanarMap& map, const PiecePoints& points, const std::vector<Vector2d>& position) {
    const int m = map.pieceCount;
    std::vector<std::vector<Point>> straight(m), smooth(m);
    for (int i = 0; i < m; ++i) {
        // The piece's own points, from crossing to crossing, with one more on either side.
        std::vector<Vector2d> controls{position[points.last(map.pieceBefore(i))], position[map.crossingAt[i]]};
        for (int k = 0; k < points.count(i); ++k) controls.push_back(position[points.at(i, k)]);
        controls.push_back(position[map.crossingAt[(i + 1) % m]]);
        controls.push_back(position[points.first((i + 1) % m)]);
        for (std::size_t k = 1; k + 1 < controls.size(); ++k) straight[i].push_back(toPoint(controls[k]));
        smooth[i].push_back(toPoint(controls[1]));
        for (std::size_t k = 1; k + 2 < controls.size(); ++k)
            catmullRom(controls[k - 1], controls[k], controls[k + 1], controls[k + 2], kSamplesPerSpan, smooth[i]);
    }
    // A smoothed piece keeps its curve only if it meets no other piece (and
    // not itself) away from its ends. Straight pieces follow the mesh, so
    // they never meet; each round that changes something straightens one
    // more piece, so the rounds end.
    std::vector<std::vector<Point>> chosen = smooth;
    SegmentGrid grid(chosen);
    // Whether each smoothed piece crosses itself, found once: it stays so.
    std::vector<char> selfCrossing(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) selfCrossing[static_cast<std::size_t>(i)] = crossesItself(smooth[i]);
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < m; ++i) {
            if (chosen[i] == straight[i]) continue;
            if (selfCrossing[static_cast<std::size_t>(i)] || grid.crossesOther(static_cast<std::size_t>(i))) {
                chosen[i] = straight[i];
                grid.refile(static_cast<std::size_t>(i));
                changed = true;
            }
        }
    }
    std::vector<Piece> pieces;
    for (int i = 0; i < m; ++i) pieces.push_back({i, std::move(chosen[i])});
    return pieces;
}

}  // namespace cw::drawing
