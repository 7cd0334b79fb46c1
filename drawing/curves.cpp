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

struct Extent {
    double x0, y0, x1, y1;
    bool meets(const Extent& o) const { return !(x1 < o.x0 || o.x1 < x0 || y1 < o.y0 || o.y1 < y0); }
};
Extent extentOf(const std::vector<Point>& line) {
    Extent e{line[0].x, line[0].y, line[0].x, line[0].y};
    for (const Point& p : line) e = {std::min(e.x0, p.x), std::min(e.y0, p.y), std::max(e.x1, p.x), std::max(e.y1, p.y)};
    return e;
}

// Whether polylines a and b cross away from their ends (b the same line as a: away from neighbouring segments).
bool linesCross(const std::vector<Point>& a, const std::vector<Point>& b, bool same) {
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        for (std::size_t j = same ? i + 2 : 0; j + 1 < b.size(); ++j)
            if (segmentsCross(a[i], a[i + 1], b[j], b[j + 1])) return true;
    return false;
}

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
    std::vector<Extent> extents;
    for (const auto& line : chosen) extents.push_back(extentOf(line));
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < m; ++i) {
            if (chosen[i] == straight[i]) continue;
            bool crosses = linesCross(chosen[i], chosen[i], true);
            for (int j = 0; j < m && !crosses; ++j)
                if (j != i && extents[i].meets(extents[j])) crosses = linesCross(chosen[i], chosen[j], false);
            if (crosses) {
                chosen[i] = straight[i];
                extents[i] = extentOf(chosen[i]);
                changed = true;
            }
        }
    }
    std::vector<Piece> pieces;
    for (int i = 0; i < m; ++i) pieces.push_back({i, std::move(chosen[i])});
    return pieces;
}

}  // namespace cw::drawing
