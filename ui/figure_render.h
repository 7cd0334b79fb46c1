// Painting a figure's drawing: the strands with a gap in the under strand at
// each crossing, the crossing numbers, the direction of travel, a ring round
// each reversed crossing and a band along the terms the last Move 3 pass
// moved. Into any QPainter, or into SVG, PNG and PDF files. Qt Gui and Svg
// only, no widgets: the Figure window and the command line share it.
#pragma once

#include "drawing/drawing.h"
#include "drawing/labels.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace cw::figure {

enum class Format { Svg, Png, Pdf };

// The format a file suffix names ("svg", "PNG", ...), if any.
std::optional<Format> formatForSuffix(const QString& suffix);
// "svg", "png" or "pdf".
QString suffixFor(Format format);

// How far the user zoomed in (1: the whole figure fits) and how far the
// picture was dragged, in pixels.
struct View {
    double zoom = 1;
    QPointF pan;
};

// A crossing number as painted: its box and font size, in pixels.
struct LabelBox {
    int label = 0;
    QRectF rect;
    double pixelSize = 0;
    bool clear = true;  // false when the placement found no clear spot
};

// A drawing with what is marked on it, ready to paint into targets of any
// size. For each target shape it turns the drawing so that its long axis
// lies along the target's long axis and places the labels for that size;
// both are kept until the target's size changes.
class Scene {
public:
    Scene() = default;
    // `terms` is the sequence drawn; `reversed` the crossings marked with a
    // ring; `moved` the positions of the terms to band.
    Scene(drawing::Drawing drawing, std::vector<int> terms, std::vector<int> reversed = {}, std::vector<int> moved = {});

    const drawing::Drawing& drawing() const { return drawing_; }
    const std::vector<int>& terms() const { return terms_; }
    const std::vector<int>& reversed() const { return reversed_; }
    const std::vector<int>& moved() const { return moved_; }
    // Whether there is anything to paint.
    bool paintable() const { return drawing_.ok && !drawing_.pieces.empty(); }

    // The turn (radians, counterclockwise in the drawing's coordinates) used for targets of this size.
    double angleFor(QSizeF size) const;
    // Pixels per drawing unit in `target`.
    double scaleFor(const QRectF& target, const View& view = {}) const;
    // Where a point of the drawing (as laid out, before the turn) lands in `target`.
    QPointF map(drawing::Point p, const QRectF& target, const View& view = {}) const;
    double penWidth(const QRectF& target, const View& view = {}) const;
    // Half the length of the cut in the under strand, in pixels.
    double gapHalfPixels(const drawing::Gap& gap, const QRectF& target, const View& view = {}) const;
    // The crossing numbers' boxes as they are painted into `target`.
    std::vector<LabelBox> labels(const QRectF& target, const View& view = {}) const;

    // Paints the whole picture, white background included.
    void paint(QPainter& painter, const QRectF& target, const View& view = {}) const;

private:
    struct Fit {
        QSizeF size;
        double angle = 0;
        drawing::Drawing turned;  // the drawing turned by `angle`
        double scale = 1;         // pixels per unit at zoom 1
        double labelPixels = 10;  // a full label's text height at zoom 1
        std::vector<drawing::PlacedLabel> placed;
    };
    const Fit& fitFor(QSizeF size) const;
    double penFor(double fitScale, double zoom) const;
    QPointF toTarget(drawing::Point turned, const Fit& fit, const QRectF& target, const View& view) const;

    drawing::Drawing drawing_;
    std::vector<int> terms_, reversed_, moved_;
    mutable std::optional<Fit> fit_;
};

// The picture at `size` pixels (SVG and PDF: that many points of the page
// or view box) in `format`: the bytes of its file. Expects a paintable
// scene and sides from 16 to 20000 pixels; otherwise, or when the picture
// cannot be made, returns nothing and sets `error`.
std::optional<QByteArray> pictureBytes(const Scene& scene, Format format, QSize size, QString* error = nullptr);

// Saves the picture (as pictureBytes makes it) as the file `path`, whole or
// not at all (ui/safe_save.h: a symbolic link's target is replaced, a path
// that is not a regular file is refused). On failure returns false, leaves
// what was at `path` as it was and sets `error` ("cannot write "PATH":
// REASON" when the file could not be saved).
bool writeFile(const Scene& scene, const QString& path, Format format, QSize size, QString* error = nullptr);

}  // namespace cw::figure
