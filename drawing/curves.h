// The pieces of string as curves: smooth through the relaxed points, or
// straight along the mesh where a smooth curve would meet another piece.
#pragma once

#include <vector>

#include <Eigen/Core>

#include "drawing/drawing.h"
#include "drawing/mesh.h"
#include "drawing/planar_map.h"

namespace cw::drawing {

// One piece per term, in the order of travel, each from its crossing to the next.
std::vector<Piece> tracePieces(const PlanarMap& map, const PiecePoints& points,
                               const std::vector<Eigen::Vector2d>& position);

}  // namespace cw::drawing
