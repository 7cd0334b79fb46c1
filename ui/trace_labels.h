// The look of the Trace canvas that its painting and the placing of the
// crossings' numbers share (pens, dots, rings, the arrow, the numbers' font),
// and the placing of the numbers beside their crossings, off the string.
#pragma once

#include "tracing/tracing_edit.h"

#include <QFont>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <vector>

namespace cw {

// A crossing's number as the canvas paints it: `crossing` indexes the
// tracing's crossings; `rect` is the number's box on the canvas and
// `pixelSize` its font size, both in screen pixels; `clear` is false when no
// place beside the crossing kept off the strands.
struct TraceLabel {
    int crossing = 0;
    QRectF rect;
    double pixelSize = 0;
    bool clear = true;
};

namespace trace_look {

// The string's pen and the half length of the cut in an under strand, in pixels.
inline constexpr double kStringPen = 2.5;
inline constexpr double kGapHalf = 7;
// The points' dots: the first point's and the others' radii.
inline constexpr double kFirstDot = 5.5;
inline constexpr double kDot = 3.5;
// The ring round a crossing not known.
inline constexpr double kRing = 7;
inline constexpr double kRingPen = 1.6;
// The crossing numbers: one size on the screen at every zoom, bold, with a
// white halo against the picture; `kLabelPad` is the room round the digits
// inside a label's box (the halo), `kLabelClearance` the least room between
// a box and the string, a dot, a ring, the arrow or another box.
inline constexpr double kLabelPixels = 15;
inline constexpr double kLabelPad = 2.5;
inline constexpr double kLabelClearance = 2;
inline constexpr double kLabelHalo = 3.5;

// The font of the crossings' numbers.
QFont labelFont();
// A crossing's number as shown: `n`, or `?n` when its weave is not known.
QString labelText(const tracing::Crossing& c);
// The arrow head that shows the direction of travel on the first segment
// a-b (screen points); empty when a and b are one point.
QPolygonF arrowHead(QPointF a, QPointF b);
// The distance from p to the nearest point of r (0 inside it).
double distanceToRect(QPointF p, const QRectF& r);

}  // namespace trace_look

// The numbers of the crossings of `t` (the tracing of `s`) at zoom `zoom`,
// in screen pixels with the pan left out, one per crossing in label order.
// Each is placed off the strands, the points and the arrow, in a sector
// beside its own crossing, at one size on the screen whatever the zoom;
// with more than kMaxUsableCrossings crossings each is put beside its
// crossing unplaced.
std::vector<TraceLabel> placeTraceLabels(const tracing::TraceState& s, const tracing::Tracing& t, double zoom);

}  // namespace cw
