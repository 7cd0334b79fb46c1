// Layout of a figure: the sequence is checked and the handedness of its
// crossings inferred; the crossings with their rotation give a map on the
// sphere and its faces (planar_map); the map is triangulated into a mesh and
// drawn with the most central face outside and every other point at the mean
// of its neighbours (mesh); a relaxation opens out the squeezed parts, rounds
// the faces, straightens the strands and squares the crossings, keeping every
// triangle the right way round (relaxation); the pieces of string become
// curves through the relaxed points (curves); and the crossings get their
// gaps and labels (annotations).
#include "drawing/drawing.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "core/sequence.h"
#include "drawing/annotations.h"
#include "drawing/curves.h"
#include "drawing/geometry.h"
#include "drawing/mesh.h"
#include "drawing/planar_map.h"
#include "drawing/relaxation.h"

namespace cw::drawing {
namespace {

Drawing plainLoop() {
    Drawing d;
    d.ok = true;
    d.plainLoop = true;
    Piece p;
    constexpr int kSamples = 64;
    for (int i = 0; i <= kSamples; ++i) {
        const double a = 2 * std::numbers::pi * i / kSamples;
        p.points.push_back({std::cos(a), std::sin(a)});
    }
    d.pieces.push_back(std::move(p));
    d.minX = d.minY = -1;
    d.maxX = d.maxY = 1;
    return d;
}

Drawing refused(std::string error) {
    Drawing d;
    d.error = std::move(error);
    return d;
}

// Mirrors the drawing when its first crossing turns the other way from its handedness.
void mirrorToHandedness(const PlanarMap& map, const PiecePoints& points, std::vector<Eigen::Vector2d>& position) {
    auto outward = [&](int term) {
        return position[points.first(term)] - position[points.last(map.pieceBefore(term))];
    };
    const bool counterclockwise = cross(outward(map.overTerm[0]), outward(map.underTerm[0])) > 0;
    if (counterclockwise != (map.handedness[0] > 0))
        for (Eigen::Vector2d& p : position) p.x() = -p.x();
}

}  // namespace

Drawing layout(const std::vector<int>& terms, const Options& options) {
    if (terms.empty()) return plainLoop();
    // Any number of terms: a traced string may have more crossings than a typed one.
    const SequenceCheck checked = Sequence::check(terms, {.maxTerms = 0});
    if (!checked.ok())
        return refused(checked.problem.kind == SequenceProblem::Kind::OddGap ? kNotPlane : checked.problem.message);
    // The sequence has passed the checks, so a code the reader refuses is
    // one that no plane figure has.
    const Handedness handedness = crossingHandedness(*checked.sequence);
    if (!handedness.error.empty()) return refused(kNotPlane);
    const std::optional<PlanarMap> map = buildPlanarMap(*checked.sequence, handedness.sign);
    if (!map) return refused(kNotPlane);

    const PiecePoints points(*map);
    std::optional<MeshDrawing> mesh = tutteStart(*map, points);
    if (!mesh) return refused("parts of it are nested too deeply to be laid out");
    Drawing out;
    if (options.optimise) {
        const Relaxed relaxed = relax(*mesh, strandTerms(*map, points, mesh->position), options.maxIterations);
        out.iterations = relaxed.steps;
        out.energy = relaxed.energy;
    }
    mirrorToHandedness(*map, points, mesh->position);
    out.pieces = tracePieces(*map, points, mesh->position);
    annotate(*map, out);
    return out;
}

}  // namespace cw::drawing
