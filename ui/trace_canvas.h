// The Trace window's canvas: the picture under the string, the string with
// its crossings, numbers and problems painted over it, the places where the
// string could not be found in the picture, and the mouse and keys that edit
// the tracing (through the shared TraceModel), zoom, pan and choose a
// rectangle of the picture.
#pragma once

#include "ui/trace_labels.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace cw {

class TraceModel;

// A place of the picture where the string could not be read, in the
// tracing's units, and why (one line).
struct TraceTrouble {
    tracing::Vec at;
    QString reason;
};

class TraceCanvas : public QWidget {
public:
    // A canvas (named "canvas") that shows and edits `model`, which outlives it.
    TraceCanvas(TraceModel& model, QWidget* parent);

    // Where a point of the picture is on the canvas, and back.
    QPointF toScreen(tracing::Vec p) const;
    tracing::Vec toWorld(QPointF p) const;

    // The picture under the string (none when null) and how opaque it is (0..1).
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    void setOpacity(double opacity);
    // Whether a drag from the end of an open string draws a freehand stroke.
    void setFreehand(bool on) { freehand_ = on; }

    // The places ringed in red with their reasons; cleared at the next
    // change of the tracing, or by an empty list.
    void setTroubles(std::vector<TraceTrouble> troubles);
    const std::vector<TraceTrouble>& troubles() const { return troubles_; }
    // Called with the rectangle (in the tracing's units) the user drags with
    // Shift held over a picture; a drag of less than a few pixels, or one
    // ended by Esc, calls nothing.
    void setRegionChosen(std::function<void(QRectF)> chosen) { regionChosen_ = std::move(chosen); }
    // Whether such a rectangle is being dragged.
    bool choosingRegion() const { return choosing_; }

    // Zooms by `factor` about the canvas's centre (zoom kept within 0.02..64).
    void zoomBy(double factor);
    // Shows the whole picture and string, when there is either.
    void fit();

    // The crossings' numbers at the current zoom and pan, one per crossing
    // in label order (see placeTraceLabels); placed again only when the
    // tracing or the zoom changes.
    std::vector<TraceLabel> labels() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    // The crossing whose number is at p, or -1.
    int labelAt(QPointF p) const;

    TraceModel& model_;
    QImage picture_;
    double opacity_ = 0.6;
    bool freehand_ = false;
    double zoom_ = 1.0;
    QPointF offset_{20, 20};
    // The labels as placed (pan left out), with the model's revision and the
    // zoom they were placed for.
    mutable std::vector<TraceLabel> placed_;
    mutable int placedRevision_ = -1;
    mutable double placedZoom_ = 0;

    bool spaceHeld_ = false;
    bool panning_ = false;
    QPointF panFrom_;
    int dragging_ = -1;
    tracing::TraceState dragStart_;
    bool moved_ = false;
    bool stroking_ = false;
    std::vector<tracing::Vec> stroke_;

    std::vector<TraceTrouble> troubles_;
    std::function<void(QRectF)> regionChosen_;
    bool choosing_ = false;
    tracing::Vec regionFrom_, regionTo_;
};

}  // namespace cw
