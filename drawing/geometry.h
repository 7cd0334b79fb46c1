// Small plane geometry on Eigen's fixed-size vectors, shared by the layout's stages.
#pragma once

#include <Eigen/Core>

#include "drawing/drawing.h"

namespace cw::drawing {

// The z component of the cross product: positive when b turns counterclockwise from a.
inline double cross(const Eigen::Vector2d& a, const Eigen::Vector2d& b) { return a.x() * b.y() - a.y() * b.x(); }

inline Point toPoint(const Eigen::Vector2d& v) { return {v.x(), v.y()}; }
inline Eigen::Vector2d toVector(Point p) { return {p.x, p.y}; }

}  // namespace cw::drawing
