#include "drawing/mesh.h"

#include <Eigen/Sparse>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>


namespace cw::drawing {
namespace {

// The share of the outer circle the drawing's own triangles fill at their
// size; and at least so far from the middle per face on the way out from
// the outer face to the farthest one.
constexpr double kFill = 0.35;
constexpr double kFaceStep = 2.5;
// In the barycentric start, the edges from a face's centre pull this much
// against the others: weak, so that the faces that join nested parts to the
// rest open out instead of squeezing them.
constexpr double kFanWeight = 0.01;

// The radius of the outer circle for a mesh whose faces reach `eccentricity`
// faces away from the outer one.
double outerRadius(const Mesh& mesh, int eccentricity) {
    int inner = 0;
    for (const Triangle& t : mesh.triangles) inner += !t.free;
    // The circle that the mesh's own triangles, equilateral of side 1, fill
    // to the chosen share.
    double radius = std::sqrt(inner * std::sqrt(3.0) / 4 / (kFill * std::numbers::pi));
    // A long chain of faces needs room to stretch out from the middle, and
    // the longest face room to lie across the circle folded double.
    radius = std::max(radius, kFaceStep * eccentricity);
    return std::max(radius, 0.5 * mesh.longestRing);
}

// Places the free points of `drawing` at the weighted mean of their
// neighbours; false when the solver fails.
bool placeAtMeans(MeshDrawing& drawing) {
    const Mesh& mesh = drawing.mesh;
    const auto& unknownOf = drawing.unknownOf;
    auto& position = drawing.position;
    std::vector<Eigen::Triplet<double>> entries;
    Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(drawing.unknownCount, 2);
    std::vector<double> degree(mesh.pointCount, 0);
    std::vector<bool> isCentre(mesh.pointCount, false);
    for (int c : mesh.centres) isCentre[c] = true;
    for (const auto& [i, j] : mesh.edges) {
        const double weight = isCentre[i] || isCentre[j] ? kFanWeight : 1.0;
        degree[i] += weight;
        degree[j] += weight;
        for (auto [from, to] : {std::pair{i, j}, std::pair{j, i}}) {
            if (unknownOf[from] < 0) continue;
            if (unknownOf[to] < 0)
                rhs.row(unknownOf[from]) += weight * position[to].transpose();
            else
                entries.emplace_back(unknownOf[from], unknownOf[to], -weight);
        }
    }
    for (int v = 0; v < mesh.pointCount; ++v)
        if (unknownOf[v] >= 0) entries.emplace_back(unknownOf[v], unknownOf[v], degree[v]);
    Eigen::SparseMatrix<double> laplacian(drawing.unknownCount, drawing.unknownCount);
    laplacian.setFromTriplets(entries.begin(), entries.end());
    const Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(laplacian);
    if (solver.info() != Eigen::Success) return false;
    const Eigen::MatrixXd solution = solver.solve(rhs);
    for (int v = 0; v < mesh.pointCount; ++v)
        if (unknownOf[v] >= 0) position[v] = solution.row(unknownOf[v]).transpose();
    return true;
}

}  // namespace

PiecePoints::PiecePoints(const PlanarMap& map) : start_(map.pieceCount), count_(map.pieceCount) {
    end_ = map.crossingCount;
    const int m = map.pieceCount;
    for (int i = 0; i < m; ++i) {
        count_[i] = map.crossingAt[i] == map.crossingAt[(i + 1) % m] ? 3 : 2;
        start_[i] = end_;
        end_ += count_[i];
    }
}

std::vector<int> PiecePoints::along(int dart) const {
    const int piece = dart / 2;
    std::vector<int> points;
    for (int k = 0; k < count_[piece]; ++k) points.push_back(start_[piece] + k);
    if (dart % 2) std::reverse(points.begin(), points.end());
    return points;
}

Mesh buildMesh(const PlanarMap& map, const PiecePoints& points, int outerFace) {
    Mesh mesh;
    int next = points.end();
    std::set<std::pair<int, int>> edges;
    auto addTriangle = [&](int a, int b, int c) {
        mesh.triangles.push_back({a, b, c});
        for (auto [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
            edges.insert({std::min(u, v), std::max(u, v)});
    };
    for (int f = 0; f < static_cast<int>(map.faces.size()); ++f) {
        const auto& face = map.faces[f];
        const int sides = static_cast<int>(face.size());
        // The face's ring: for each dart a corner at its crossing, then the points along it.
        std::vector<int> ring;
        for (int j = 0; j < sides; ++j) {
            const int dart = face[j];
            const int corner = next++;
            const int before = points.along(face[(j + sides - 1) % sides]).back();
            const std::vector<int> along = points.along(dart);
            addTriangle(before, map.tailOf[dart], corner);
            addTriangle(corner, map.tailOf[dart], along.front());
            ring.push_back(corner);
            ring.insert(ring.end(), along.begin(), along.end());
        }
        const int ringSize = static_cast<int>(ring.size());
        mesh.longestRing = std::max(mesh.longestRing, ringSize);
        if (f == outerFace) {
            // A ring of extra points round the outside, joined to the face's
            // own ring by a strip, so that the strands along the outer face
            // stay free to move.
            const int outside = next;
            next += ringSize;
            for (int j = 0; j < ringSize; ++j) {
                const int following = (j + 1) % ringSize;
                addTriangle(ring[j], ring[following], outside + following);
                addTriangle(ring[j], outside + following, outside + j);
                mesh.triangles.end()[-1].free = mesh.triangles.end()[-2].free = true;
                mesh.boundary.push_back(outside + j);
            }
            continue;
        }
        const int centre = next++;
        mesh.centres.push_back(centre);
        for (int j = 0; j < ringSize; ++j) {
            addTriangle(centre, ring[j], ring[(j + 1) % ringSize]);
            mesh.triangles.back().fan = ringSize;
        }
    }
    mesh.pointCount = next;
    mesh.edges.assign(edges.begin(), edges.end());
    return mesh;
}

// The outer ring on a circle, every other point at the mean of its
// neighbours (Tutte). That is a plane drawing in exact arithmetic, but a
// deeply nested part can shrink below what doubles tell apart; then the
// next outer face is tried.
std::optional<MeshDrawing> tutteStart(const PlanarMap& map, const PiecePoints& points) {
    for (int outer : map.outerCandidates) {
        MeshDrawing drawing;
        drawing.mesh = buildMesh(map, points, outer);
        const Mesh& mesh = drawing.mesh;
        const double radius = outerRadius(mesh, map.eccentricity[outer]);
        drawing.position.assign(mesh.pointCount, Eigen::Vector2d::Zero());
        drawing.unknownOf.assign(mesh.pointCount, 0);
        const int ringSize = static_cast<int>(mesh.boundary.size());
        for (int j = 0; j < ringSize; ++j) {
            const double angle = 2 * std::numbers::pi * j / ringSize;
            drawing.position[mesh.boundary[j]] = radius * Eigen::Vector2d(std::cos(angle), std::sin(angle));
            drawing.unknownOf[mesh.boundary[j]] = -1;
        }
        for (int& unknown : drawing.unknownOf)
            if (unknown >= 0) unknown = drawing.unknownCount++;
        if (!placeAtMeans(drawing)) continue;
        // All triangles must turn one way; mirror so that it is counterclockwise.
        int positive = 0, negative = 0;
        for (const Triangle& t : mesh.triangles) {
            const double area = twiceArea(drawing.position, t);
            positive += area > 0;
            negative += area < 0;
        }
        const int all = static_cast<int>(mesh.triangles.size());
        if (negative == all)
            for (Eigen::Vector2d& p : drawing.position) p.x() = -p.x();
        if (positive == all || negative == all) return drawing;
    }
    return std::nullopt;
}

}  // namespace cw::drawing
