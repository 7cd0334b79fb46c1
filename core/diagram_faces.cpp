/*
 * Builds the sphere map of a figure from its sequence and the handedness of each crossing. It
 * first fixes, at every crossing, the cyclic order of the four darts leaving it (from the
 * sequence's over and under positions), then traces each face by following darts round that
 * rotation, and keeps the result only when Euler's count for a sphere holds.
 */
#include "core/diagram_faces.h"

#include <array>
#include <cstddef>

namespace cw {

std::optional<DiagramFaces> diagramFaces(const Sequence& sequence, const std::vector<int>& handedness) {
    const int n = sequence.crossingCount();
    const int m = static_cast<int>(sequence.size());
    // Every crossing takes two terms, so m must equal 2n; for example, n = 3 needs 6 terms and 3
    // handedness entries.
    if (static_cast<int>(handedness.size()) != n || m != 2 * n) return std::nullopt;
    const auto before = [m](int term) { return (term - 1 + m) % m; };

    // The rotation at each crossing: the four darts leaving it, counterclockwise.
    const int dartCount = 2 * m;
    DiagramFaces out;
    std::vector<int> clockwiseNext(static_cast<std::size_t>(dartCount));
    out.tailOf.assign(static_cast<std::size_t>(dartCount), 0);
    for (int c = 0; c < n; ++c) {
        const int over = sequence.overPosition(c), under = sequence.underPosition(c);
        // Dart 2i leaves a term forward; 2 * before(p) + 1 runs back along the piece ending at p,
        // so it leaves p's crossing backward. For example, with m = 4 and over = 0, overIn = 2 * 3
        // + 1 = 7.
        const int overOut = 2 * over, overIn = 2 * before(over) + 1;
        const int underOut = 2 * under, underIn = 2 * before(under) + 1;
        const std::array<int, 4> ring = handedness[static_cast<std::size_t>(c)] > 0
                                            ? std::array<int, 4>{overOut, underOut, overIn, underIn}
                                            : std::array<int, 4>{overOut, underIn, overIn, underOut};
        for (int k = 0; k < 4; ++k) {
            // The ring is counterclockwise, so the dart clockwise of ring[k] is ring[k - 1], taken
            // as (k + 3) % 4.
            clockwiseNext[static_cast<std::size_t>(ring[static_cast<std::size_t>(k)])] =
                ring[static_cast<std::size_t>((k + 3) % 4)];
            out.tailOf[static_cast<std::size_t>(ring[static_cast<std::size_t>(k)])] = c;
        }
    }
    // Faces: after arriving along a dart, leave by the dart just clockwise of its reverse.
    out.faceOf.assign(static_cast<std::size_t>(dartCount), -1);
    for (int first = 0; first < dartCount; ++first) {
        if (out.faceOf[static_cast<std::size_t>(first)] >= 0) continue;
        std::vector<int> face;
        for (int dart = first; out.faceOf[static_cast<std::size_t>(dart)] < 0;
             dart = clockwiseNext[static_cast<std::size_t>(dart ^ 1)]) {
            out.faceOf[static_cast<std::size_t>(dart)] = static_cast<int>(out.faces.size());
            face.push_back(dart);
        }
        out.faces.push_back(std::move(face));
    }
    // With n vertices and 2n edges, V - E + F = 2 gives F = n + 2.
    if (static_cast<int>(out.faces.size()) != n + 2) return std::nullopt;
    return out;
}

}  // namespace cw
