#include "drawing/annotations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "drawing/geometry.h"
#include "drawing/labels.h"

namespace cw::drawing {
namespace {

using Eigen::Vector2d;

constexpr double kSide = 1;  // the length the relaxation gives the mesh's edges

// The middle of the widest of the four sectors between the strands that
// leave `at` towards the given points.
double widestSectorMiddle(const Vector2d& at, const std::array<Vector2d, 4>& towards) {
    std::array<double, 4> angles;
    for (std::size_t k = 0; k < 4; ++k) angles[k] = std::atan2(towards[k].y() - at.y(), towards[k].x() - at.x());
    std::sort(angles.begin(), angles.end());
    double widest = -1, middle = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const double from = angles[k], to = k + 1 < 4 ? angles[k + 1] : angles[0] + 2 * std::numbers::pi;
        if (to - from > widest) {
            widest = to - from;
            middle = (from + to) / 2;
        }
    }
    return middle;
}

}  // namespace

void annotate(const PlanarMap& map, Drawing& out) {
    // The points next to a crossing along the piece leaving term i and the one arriving there.
    auto leaving = [&](int term) { return toVector(out.pieces[term].points[1]); };
    auto arriving = [&](int term) { return toVector(out.pieces[map.pieceBefore(term)].points.end()[-2]); };
    for (int c = 0; c < map.crossingCount; ++c) {
        const Vector2d at = toVector(out.pieces[map.overTerm[c]].points.front());
        const Vector2d underIn = arriving(map.underTerm[c]), underOut = leaving(map.underTerm[c]);
        const Vector2d along = (underOut - underIn) / std::max((underOut - underIn).norm(), 1e-12);
        const double room = std::min((underIn - at).norm(), (underOut - at).norm());
        out.gaps.push_back({map.label[c], toPoint(at), toPoint(along), std::min(0.2 * kSide, 0.45 * room)});
        // The label in the widest free sector between the four strands.
        const double middle = widestSectorMiddle(at, {underIn, underOut, arriving(map.overTerm[c]), leaving(map.overTerm[c])});
        const double distance = 0.6 * std::min(kSide, room * 1.5);
        const Vector2d labelAt = at + distance * Vector2d(std::cos(middle), std::sin(middle));
        out.crossings.push_back({map.label[c], toPoint(at), toPoint(labelAt), map.handedness[c]});
    }
    out.minX = out.minY = std::numeric_limits<double>::infinity();
    out.maxX = out.maxY = -std::numeric_limits<double>::infinity();
    for (const Piece& piece : out.pieces)
        for (Point p : piece.points) {
            out.minX = std::min(out.minX, p.x);
            out.maxX = std::max(out.maxX, p.x);
            out.minY = std::min(out.minY, p.y);
            out.maxY = std::max(out.maxY, p.y);
        }
    out.ok = true;
    assignLabelPositions(out);
}

}  // namespace cw::drawing
