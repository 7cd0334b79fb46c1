// A plane drawing of a figure from its signed sequence: where the crossings
// are, the curve pieces between them, the gaps cut in the under strands and
// where the labels go. No Qt here.
#pragma once

#include <string>
#include <vector>

#include "topology/handedness.h"

namespace cw::drawing {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// The part of the string from one term to the next, in the order of travel:
// a polyline that starts at the crossing of term `fromTerm` and ends at the
// crossing of the following term (the first term after the last one).
struct Piece {
    int fromTerm = 0;
    std::vector<Point> points;
};

// The gap cut into the under strand at a crossing: centred on the crossing,
// along `direction` (unit), `halfLength` to either side.
struct Gap {
    int label = 0;
    Point centre;
    Point direction;
    double halfLength = 0;
};

struct Crossing {
    int label = 0;       // the user's own number
    Point at;
    Point labelAt;       // where the label's centre goes
    int handedness = 0;  // +1 or -1
};

struct Drawing {
    bool ok = false;
    std::string error;             // set when !ok
    bool plainLoop = false;        // no crossings: a circle through `pieces[0]`
    std::vector<Crossing> crossings;
    std::vector<Piece> pieces;     // one per term, in the order of travel
    std::vector<Gap> gaps;         // one per crossing
    double minX = 0, minY = 0, maxX = 0, maxY = 0;  // bounding box of the pieces
    int iterations = 0;     // steps of the relaxation
    double energy = 0;      // the relaxation's energy where it ended (relaxation.h); 0 without one
};

// The error for a sequence that no plane figure has.
inline constexpr const char* kNotPlane = "no figure in the plane has these crossings in this order";

struct Options {
    bool optimise = true;   // relax the barycentric layout (off: the barycentric layout alone)
    int maxIterations = 0;  // steps of the relaxation; 0: the default
};

// The handedness of each crossing comes from the topology module.
using topology::crossingHandedness;
using topology::Handedness;

// Lays out the sequence (n over, -n under). An empty sequence is a plain loop.
// A sequence that cannot be drawn in the plane gives ok == false and an error.
Drawing layout(const std::vector<int>& terms, const Options& options = {});

}  // namespace cw::drawing
