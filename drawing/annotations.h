// What is drawn on top of the pieces: each crossing with its handedness and
// a first place for its label, the gap in its under strand, and the
// drawing's bounding box.
#pragma once

#include "drawing/drawing.h"
#include "drawing/planar_map.h"

namespace cw::drawing {

// Fills in the crossings, gaps and bounding box of `out`, whose pieces are
// laid out, then places the labels (labels.h).
void annotate(const PlanarMap& map, Drawing& out);

}  // namespace cw::drawing
