/*
 * Builds the sphere map of a checked sequence: it copies each term's crossing and each crossing's
 * over term, under term and label, then takes darts, faces and each dart's face from diagramFaces.
 * Faces are then ranked as outer candidates by how far they lie from the others in the dual graph.
 * When diagramFaces yields nothing, so does this.
 */
#include "drawing/planar_map.h"

#include "core/diagram_faces.h"

#include <algorithm>
#include <queue>

namespace cw::drawing {
namespace {

// The faces' eccentricities in the dual graph, by a breadth-first search from each face.
std::vector<int> dualEccentricities(const PlanarMap& map) {
    const int faceCount = static_cast<int>(map.faces.size());
    std::vector<std::vector<int>> neighbours(faceCount);
    for (int dart = 0; dart < static_cast<int>(map.faceOf.size()); ++dart)
        neighbours[map.faceOf[dart]].push_back(map.faceOf[dart ^ 1]);
    for (auto& list : neighbours) {
        // Two faces can share several pieces; sorting and dropping repeats keeps each neighbour
        // once.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    std::vector<int> eccentricity(faceCount, 0), distance(faceCount);
    std::queue<int> queue;
    for (int from = 0; from < faceCount; ++from) {
        // Each search starts afresh: -1 marks a face not yet reached.
        std::fill(distance.begin(), distance.end(), -1);
        distance[from] = 0;
        queue.push(from);
        while (!queue.empty()) {
            const int face = queue.front();
            queue.pop();
            // The queue pops faces in order of distance, so the last one popped sets the
            // eccentricity. Faces the search never reaches add nothing.
            eccentricity[from] = std::max(eccentricity[from], distance[face]);
            for (int next : neighbours[face])
                if (distance[next] < 0) {
                    distance[next] = distance[face] + 1;
                    queue.push(next);
                }
        }
    }
    return eccentricity;
}

}  // namespace

std::optional<PlanarMap> buildPlanarMap(const Sequence& sequence, const std::vector<int>& handedness) {
    PlanarMap map;
    const int n = sequence.crossingCount();
    const int m = static_cast<int>(sequence.size());
    map.crossingCount = n;
    map.pieceCount = m;
    map.handedness = handedness;
    for (int i = 0; i < m; ++i) map.crossingAt.push_back(sequence.crossingAt(static_cast<std::size_t>(i)));
    for (int c = 0; c < n; ++c) {
        map.overTerm.push_back(sequence.overPosition(c));
        map.underTerm.push_back(sequence.underPosition(c));
        map.label.push_back(sequence.label(c));
    }

    std::optional<DiagramFaces> faces = diagramFaces(sequence, handedness);
    if (!faces) return std::nullopt;
    map.tailOf = std::move(faces->tailOf);
    map.faces = std::move(faces->faces);
    map.faceOf = std::move(faces->faceOf);
    const int faceCount = static_cast<int>(map.faces.size());

    // The most central faces first (least far from every other face), the
    // larger first among equals.
    map.eccentricity = dualEccentricities(map);
    map.outerCandidates.resize(faceCount);
    for (int f = 0; f < faceCount; ++f) map.outerCandidates[f] = f;
    // Stable, so exact ties keep face order. With eccentricities 2, 1, 1 and sizes 4, 3, 6, the
    // order is 2, 1, 0.
    std::stable_sort(map.outerCandidates.begin(), map.outerCandidates.end(), [&](int a, int b) {
        if (map.eccentricity[a] != map.eccentricity[b]) return map.eccentricity[a] < map.eccentricity[b];
        return map.faces[a].size() > map.faces[b].size();
    });
    return map;
}

}  // namespace cw::drawing
