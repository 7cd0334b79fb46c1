// The triangulated mesh of a figure's map and its barycentric (Tutte) start.
//
// Mesh points: the crossings (0..n-1, as the map numbers them), then the
// points along each piece, then for each face the corners where it meets
// the crossings and a centre; round the outer face a ring of points on a
// circle instead, joined to the face by a strip of free triangles.
#pragma once

#include <optional>
#include <vector>

#include <Eigen/Core>

#include "drawing/planar_map.h"

namespace cw::drawing {

// The points along each piece, between its two crossings: three on a piece
// from a crossing back to itself (a kink), else two.
class PiecePoints {
public:
    explicit PiecePoints(const PlanarMap& map);

    int count(int piece) const { return count_[piece]; }
    // The mesh point k along the piece (0: nearest its first crossing).
    int at(int piece, int k) const { return start_[piece] + k; }
    int first(int piece) const { return start_[piece]; }
    int last(int piece) const { return start_[piece] + count_[piece] - 1; }
    // The points along a dart, in its direction.
    std::vector<int> along(int dart) const;
    // One past the last piece point: where the face points begin.
    int end() const { return end_; }

private:
    std::vector<int> start_, count_;
    int end_ = 0;
};

struct Triangle {
    int a = 0, b = 0, c = 0;  // counterclockwise in a plane drawing
    bool free = false;        // in the strip that joins the drawing to the outer ring
    int fan = 0;              // in a face's fan: its centre is a, its ring has this many points
};

// Twice the signed area of `t` drawn at `position`: positive when counterclockwise.
inline double twiceArea(const std::vector<Eigen::Vector2d>& position, const Triangle& t) {
    const Eigen::Vector2d u = position[t.b] - position[t.a], v = position[t.c] - position[t.a];
    return u.x() * v.y() - u.y() * v.x();
}

struct Mesh {
    int pointCount = 0;
    std::vector<Triangle> triangles;
    std::vector<std::pair<int, int>> edges;  // each once, lower point first
    std::vector<int> boundary;               // the outer ring, in order
    std::vector<int> centres;                // the faces' centre points
    int longestRing = 0;                     // the most points round one face
};

Mesh buildMesh(const PlanarMap& map, const PiecePoints& points, int outerFace);

// A plane drawing of the mesh: the outer ring fixed on a circle, every other
// point an unknown of the relaxation.
struct MeshDrawing {
    Mesh mesh;
    std::vector<Eigen::Vector2d> position;
    std::vector<int> unknownOf;  // per point: its index among the unknowns, -1 when fixed
    int unknownCount = 0;
};

// The barycentric start with the first outer face (in the map's order) that
// doubles can draw: every triangle counterclockwise. Nothing when none can.
std::optional<MeshDrawing> tutteStart(const PlanarMap& map, const PiecePoints& points);

}  // namespace cw::drawing
