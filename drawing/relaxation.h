// The relaxation of the Tutte start: it opens out the squeezed parts, rounds
// the faces, straightens the strands and squares the crossings, keeping
// every triangle of the mesh the right way round.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include <Eigen/Core>

#include "drawing/mesh.h"
#include "drawing/planar_map.h"

namespace cw::drawing {

// What the relaxation asks of the strands besides the triangles' shapes.
struct StrandTerms {
    std::vector<std::array<int, 3>> throughCrossing;  // a strand's three points through its crossing
    std::vector<std::array<int, 3>> alongPiece;       // three points in a row along a piece
    // Each crossing's point, then its four arms counterclockwise, the over
    // strand's way out first (arms 1 and 3 are one strand, 2 and 4 the other).
    std::vector<std::array<int, 5>> arms;
};

// The terms for the map's mesh; `position` (a plane drawing) tells which way round the arms turn.
StrandTerms strandTerms(const PlanarMap& map, const PiecePoints& points, const std::vector<Eigen::Vector2d>& position);

class StepSystem;
// Shown each step's system once it is assembled, before it is solved (for
// measuring the solver on the systems a relaxation really makes).
using StepObserver = std::function<void(const StepSystem&)>;

// What a relaxation did: the steps it took in all, and its energy where it
// ended, measured the same way however it got there (every triangle against
// its ideal shape, the strands and crossings at their plain weights, the
// strip to the outer ring left out): lower is a better-proportioned drawing.
struct Relaxed {
    int steps = 0;
    double energy = 0;
};

// Relaxes `drawing.position` in stages, then pulls crossings that stay too
// sharp towards right angles; at most `maxSteps` steps in the stages (0: the
// default), calling `observe` (when set) on every step's system. Returns the
// steps taken and the energy at the end (zero steps and energy 0 when no
// point can move).
Relaxed relax(MeshDrawing& drawing, const StrandTerms& strands, int maxSteps, const StepObserver& observe = {});

}  // namespace cw::drawing
