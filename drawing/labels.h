// Where the crossing numbers go: each label is a box near its crossing, in
// one of the four sectors between the strands there, that meets no strand,
// no other label and no given obstacle. Labels move along their sector and
// away from the crossing before they shrink; shrinking is the last resort.
// All sizes are in the drawing's own units. No Qt here.
#pragma once

#include <vector>

#include "drawing/drawing.h"

namespace cw::drawing {

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool intersects(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

struct LabelOptions {
    // The full size of each crossing's label, in the order of `crossings`.
    // When empty, every label gets `defaultWidth` x `defaultHeight`.
    std::vector<Point> sizes;
    double defaultWidth = 0.5, defaultHeight = 0.4;
    double clearance = 0.06;   // least room between a label and a strand
    double spacing = 0.04;     // least room between two labels
    double minDistance = 0;    // least distance from the crossing to its label's box
    std::vector<double> minDistances;  // per crossing, where larger than minDistance (a ring round it)
    double reach = 4;          // how far out the search goes, in label heights
    double leastShrink = 0.2;  // the smallest size a label may get, as a share of its full size
    std::vector<Box> obstacles;  // other marks to keep clear of (the arrow)
};

struct PlacedLabel {
    Point centre;
    double shrink = 1;  // share of the full size the label got
    bool clear = true;  // false when no place met every rule (then it sits where it overlaps least)
    Box box;
};

// Places the labels of `d`'s crossings (one each, in the order of
// `d.crossings`). A drawing that is not ok or has no crossings gives none.
std::vector<PlacedLabel> placeLabels(const Drawing& d, const LabelOptions& options = {});

// Sets every crossing's `labelAt` from placeLabels with the default sizes.
void assignLabelPositions(Drawing& d);

// Whether the segment a-b meets the box.
bool segmentMeetsBox(Point a, Point b, const Box& box);

}  // namespace cw::drawing
