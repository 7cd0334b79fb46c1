// The Trace canvas: painting the picture, the string with gaps in its under
// strands, the arrow, the points, the crossings with their numbers and the
// problems, the places where the string could not be found; and the mouse
// and keys: points laid, dragged, inserted and deleted, crossings set,
// freehand strokes, zoom, pan, and a rectangle of the picture chosen.
#include "ui/trace_canvas.h"

#include "ui/trace_model.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace cw {

using tracing::Vec;
using namespace trace_look;

namespace {

// Hit distances on the screen, in pixels.
constexpr double kPointHit = 7;
constexpr double kCrossingHit = 8;
constexpr double kSegmentHit = 5;
// Freehand strokes are thinned to this many screen pixels; points closer
// than a pixel are one.
constexpr double kThinPixels = 3;
constexpr double kStepPixels = 1;
// A rectangle dragged less than this far either way, in screen pixels, is
// taken for a slip of the mouse.
constexpr double kLeastRegion = 4;

// Colours for a crossing's number: known weave, and unknown (`?n`).
const QColor kKnownColour(180, 0, 0);
const QColor kUnknownColour(190, 85, 0);

}  // namespace

// Strong focus lets Space, Esc, Return and Delete reach the canvas. Mouse tracking delivers moves
// with no button held, so mouseMoveEvent checks the buttons itself.
TraceCanvas::TraceCanvas(TraceModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("canvas"));
    setMinimumSize(300, 300);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // The troubles describe an earlier tracing, so every model change drops them.
    connect(&model_, &TraceModel::changed, this, [this] {
        troubles_.clear();
        update();
    });
}

void TraceCanvas::setTroubles(std::vector<TraceTrouble> troubles) {
    troubles_ = std::move(troubles);
    update();
}

// screen = offset + world × zoom. With zoom 2 and offset (20,20), world (10,5) maps to (40,30),
// and toWorld maps it back.
QPointF TraceCanvas::toScreen(Vec p) const { return offset_ + QPointF(p.x * zoom_, p.y * zoom_); }

Vec TraceCanvas::toWorld(QPointF p) const { return {(p.x() - offset_.x()) / zoom_, (p.y() - offset_.y()) / zoom_}; }

void TraceCanvas::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void TraceCanvas::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

// The world point under the centre is read before the zoom changes, and the offset is then
// recomputed so that point stays at the centre.
void TraceCanvas::zoomBy(double factor) {
    const QPointF centre(width() / 2.0, height() / 2.0);
    const Vec under = toWorld(centre);
    zoom_ = std::clamp(zoom_ * factor, 0.02, 64.0);
    offset_ = centre - QPointF(under.x * zoom_, under.y * zoom_);
    update();
}

// Bounds the picture's rectangle (0,0)-(w,h) and every point, then fits that box with 20 px
// margins. Example: a 440×340 canvas and a 200×100 picture give zoom min(400/200, 300/100) = 2 and
// offset ((440−400)/2, (340−200)/2) = (20,70).
void TraceCanvas::fit() {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    auto take = [&](double x, double y) {
        // The first value seeds the box, so the zero start does not pull it to the origin.
        if (!any) {
            x0 = x1 = x;
            y0 = y1 = y;
            any = true;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    if (!picture_.isNull()) {
        take(0, 0);
        take(picture_.width(), picture_.height());
    }
    for (const Vec p : model_.state().points) take(p.x, p.y);
    // With no picture and no points, zoom and pan stay as they are.
    if (!any) return;
    const double margin = 20;
    // A width or height of at least 1 keeps a single point or a flat line from dividing by zero.
    const double w = std::max(x1 - x0, 1.0), h = std::max(y1 - y0, 1.0);
    zoom_ = std::clamp(std::min((width() - 2 * margin) / w, (height() - 2 * margin) / h), 0.02, 64.0);
    offset_ = QPointF((width() - w * zoom_) / 2 - x0 * zoom_, (height() - h * zoom_) / 2 - y0 * zoom_);
    update();
}

std::vector<TraceLabel> TraceCanvas::labels() const {
    // The cache holds label positions without the pan. Panning only translates them, so re-placing
    // is needed only for a new revision or zoom.
    if (placedRevision_ != model_.revision() || placedZoom_ != zoom_) {
        placed_ = placeTraceLabels(model_.state(), model_.traced(), zoom_);
        placedRevision_ = model_.revision();
        placedZoom_ = zoom_;
    }
    std::vector<TraceLabel> out = placed_;
    for (TraceLabel& l : out) l.rect.translate(offset_);
    return out;
}

int TraceCanvas::labelAt(QPointF p) const {
    for (const TraceLabel& l : labels())
        if (l.rect.adjusted(-kLabelClearance, -kLabelClearance, kLabelClearance, kLabelClearance).contains(p))
            return l.crossing;
    return -1;
}

void TraceCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus();
    const QPointF pos = e->position();
    // Clicks are tried in order: pan, Shift-drag region, label, closing point, point drag,
    // crossing, freehand stroke, segment insert, new point, deselect. The first match wins.
    if (e->button() == Qt::MiddleButton || (e->button() == Qt::LeftButton && spaceHeld_)) {
        panning_ = true;
        panFrom_ = pos;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if ((e->modifiers() & Qt::ShiftModifier) && !picture_.isNull()) {
        choosing_ = true;
        regionFrom_ = regionTo_ = toWorld(pos);
        setCursor(Qt::CrossCursor);
        update();
        return;
    }
    const auto& st = model_.state();
    // A crossing's number always sets it; on a crossing with a point lying
    // on it, the nearer of the two takes the click.
    if (const int labelled = labelAt(pos); labelled >= 0) {
        model_.cycleCrossing(labelled);
        return;
    }
    const Vec at = toWorld(pos);
    const tracing::Under under =
        tracing::under(st, model_.traced(), at, {kPointHit / zoom_, kCrossingHit / zoom_, kSegmentHit / zoom_});
    // A click on the first point of an open string with at least three points closes the loop
    // instead of starting a drag.
    if (under.point == 0 && !st.closed && st.points.size() >= 3) {
        model_.closeLoop();
        return;
    }
    if (under.point >= 0) {
        model_.select(under.point);
        dragging_ = under.point;
        // The state before the drag, which commit later turns into a single undo step.
        dragStart_ = st;
        moved_ = false;
        update();
        return;
    }
    if (under.crossing >= 0) {
        model_.cycleCrossing(under.crossing);
        return;
    }
    // Checked after the point and crossing hits, so those still work in freehand mode.
    if (freehand_ && !st.closed) {
        stroking_ = true;
        stroke_ = {at};
        return;
    }
    if (under.segment >= 0) {
        model_.insertPoint(under.segment, at);
        // The point inserted after segment s has index s+1, and that point is the one dragged.
        dragging_ = under.segment + 1;
        dragStart_ = model_.state();
        moved_ = false;
        return;
    }
    if (!st.closed) {
        // The 1-pixel step, passed in tracing units.
        model_.addPoint(at, kStepPixels / zoom_);
        return;
    }
    model_.select(-1);
    update();
}

void TraceCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    if (panning_) {
        offset_ += pos - panFrom_;
        panFrom_ = pos;
        update();
        return;
    }
    if (stroking_) {
        stroke_.push_back(toWorld(pos));
        update();
        return;
    }
    if (choosing_) {
        regionTo_ = toWorld(pos);
        update();
        return;
    }
    // A drag continues only while the left button is held. When movePoint gives no state, the
    // point stays put.
    if (dragging_ >= 0 && (e->buttons() & Qt::LeftButton)) {
        // Live; one undo step on release.
        if (const auto s = tracing::movePoint(model_.state(), dragging_, toWorld(pos))) {
            moved_ = true;
            model_.preview(*s);
        }
    }
}

void TraceCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (panning_) {
        panning_ = false;
        unsetCursor();
        return;
    }
    if (choosing_ && e->button() == Qt::LeftButton) {
        choosing_ = false;
        unsetCursor();
        update();
        regionTo_ = toWorld(e->position());
        // Normalized so a drag up or to the left works. The size is compared in screen pixels: at
        // zoom 0.5, a 6-unit rectangle is 3 px and is ignored.
        const QRectF chosen = QRectF(QPointF(regionFrom_.x, regionFrom_.y), QPointF(regionTo_.x, regionTo_.y)).normalized();
        if (chosen.width() * zoom_ >= kLeastRegion && chosen.height() * zoom_ >= kLeastRegion && regionChosen_)
            regionChosen_(chosen);
        return;
    }
    if (stroking_ && e->button() == Qt::LeftButton) {
        stroking_ = false;
        // The release position is appended so the stroke ends under the cursor.
        stroke_.push_back(toWorld(e->position()));
        // Thinning (3 px), point hit (7 px) and step (1 px), each converted to tracing units.
        model_.addStroke(stroke_, {kThinPixels / zoom_, kPointHit / zoom_, kStepPixels / zoom_});
        stroke_.clear();
        return;
    }
    if (dragging_ >= 0 && e->button() == Qt::LeftButton) {
        const int index = dragging_;
        dragging_ = -1;
        // A press and release with no move commits nothing, so no empty undo step is made.
        if (moved_) model_.commit(dragStart_, QString("Move point %1").arg(index));
    }
}

void TraceCanvas::wheelEvent(QWheelEvent* e) {
    // One wheel notch is 120 units and zooms by 1.2, so two notches give 1.44. Finer wheels give
    // fractions of a step.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const Vec under = toWorld(e->position());
    zoom_ = std::clamp(zoom_ * std::pow(1.2, steps), 0.02, 64.0);
    // Keep the point under the cursor where it is.
    offset_ = e->position() - QPointF(under.x * zoom_, under.y * zoom_);
    update();
}

void TraceCanvas::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        // Auto-repeats do not touch the flag, but each one sets the cursor again.
        if (!e->isAutoRepeat()) spaceHeld_ = true;
        setCursor(Qt::OpenHandCursor);
        return;
    }
    // Esc abandons the rectangle without calling regionChosen_.
    if (e->key() == Qt::Key_Escape && choosing_) {
        choosing_ = false;
        unsetCursor();
        update();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        model_.closeLoop();
        return;
    }
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
        // With nothing selected the key is still consumed.
        if (model_.selected() >= 0) model_.deletePoint(model_.selected());
        return;
    }
    QWidget::keyPressEvent(e);
}

void TraceCanvas::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        spaceHeld_ = false;
        // Releasing Space also ends any pan in progress, including one started with the middle
        // button.
        panning_ = false;
        unsetCursor();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void TraceCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    if (!picture_.isNull()) {
        painter.save();
        painter.setOpacity(opacity_);
        // The same offset and zoom as toScreen, so the string lines up with the picture.
        painter.translate(offset_);
        painter.scale(zoom_, zoom_);
        painter.drawImage(QPointF(0, 0), picture_);
        painter.restore();
    }
    const auto& st = model_.state();
    const auto& tr = model_.traced();
    const int n = static_cast<int>(st.points.size());
    // Segment count: an open string of 4 points has 3 segments, and a closed one has 4, the last
    // joining back to point 0.
    const int m = st.closed ? n : std::max(0, n - 1);
    auto screen = [&](int k) { return toScreen(st.points[static_cast<size_t>(k)]); };

    // The string, with a gap in the under strand at each known crossing.
    const double pen = kStringPen, gapHalf = kGapHalf;
    // For each segment, the positions t (0..1) along it where an under strand crosses.
    std::vector<std::vector<double>> gaps(static_cast<size_t>(m));
    for (const auto& c : tr.crossings) {
        if (c.weave == tracing::Weave::Unknown) continue;
        const bool firstOver = c.weave == tracing::Weave::FirstOver;
        // The under strand gets the gap, at its own position along it. For FirstOver that is the
        // second strand, at alongSecond.
        const int under = firstOver ? c.second : c.first;
        if (under < m) gaps[static_cast<size_t>(under)].push_back(firstOver ? c.alongSecond : c.alongFirst);
    }
    painter.setPen(QPen(QColor(20, 20, 20), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int s = 0; s < m; ++s) {
        const QPointF a = screen(s), b = screen((s + 1) % n);
        const double len = QLineF(a, b).length();
        auto& cuts = gaps[static_cast<size_t>(s)];
        std::sort(cuts.begin(), cuts.end());
        double from = 0;
        for (const double t : cuts) {
            // gapHalf, in pixels, becomes a fraction of the segment. With 4 px on an 80 px
            // segment, a crossing at t 0.5 cuts 0.45..0.55. A zero-length segment cuts nothing.
            const double half = len > 0 ? gapHalf / len : 0;
            if (t - half > from) painter.drawLine(a + from * (b - a), a + (t - half) * (b - a));
            // The max merges overlapping gaps, so no piece is drawn backwards.
            from = std::max(from, t + half);
        }
        // The rest of the segment after the last gap.
        if (from < 1) painter.drawLine(a + from * (b - a), b);
    }
    if (!stroke_.empty()) {
        painter.setPen(QPen(QColor(0, 90, 200), 1.5));
        for (size_t k = 0; k + 1 < stroke_.size(); ++k) painter.drawLine(toScreen(stroke_[k]), toScreen(stroke_[k + 1]));
    }

    // The direction of travel: an arrow along the first segment.
    if (n >= 2) {
        const QPolygonF head = arrowHead(screen(0), screen(1));
        // When arrowHead gives no polygon, nothing is drawn.
        if (!head.isEmpty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 90, 200));
            painter.drawPolygon(head);
            painter.setBrush(Qt::NoBrush);
        }
    }

    // The points: the first larger, the selected one blue.
    for (int k = 0; k < n; ++k) {
        const QPointF p = screen(k);
        const bool first = k == 0;
        painter.setPen(QPen(first ? QColor(0, 130, 60) : QColor(60, 60, 60), 1.2));
        painter.setBrush(k == model_.selected() ? QColor(0, 90, 200) : (first ? QColor(120, 220, 150) : QColor(255, 255, 255)));
        const double r = first ? kFirstDot : kDot;
        painter.drawEllipse(p, r, r);
    }
    painter.setBrush(Qt::NoBrush);

    // The crossings: a ring where not known, and each number (`?n` where not
    // known) in the box placed for it, with a halo against the picture.
    painter.setPen(QPen(QColor(230, 120, 0), kRingPen));
    for (const auto& c : tr.crossings)
        if (c.weave == tracing::Weave::Unknown) painter.drawEllipse(toScreen(c.at), kRing, kRing);
    const QFont font = labelFont();
    const QRectF visible = QRectF(rect()).adjusted(-kLabelHalo, -kLabelHalo, kLabelHalo, kLabelHalo);
    for (const TraceLabel& l : labels()) {
        // Labels whose box misses the canvas, grown by the halo width, are skipped.
        if (!l.rect.intersects(visible)) continue;
        const auto& c = tr.crossings[static_cast<size_t>(l.crossing)];
        QPainterPath text;
        text.addText(QPointF(l.rect.left() + kLabelPad, l.rect.bottom() - kLabelPad), font, labelText(c));
        // A wide white stroke under the fill forms the halo.
        painter.strokePath(text, QPen(QColor(255, 255, 255, 235), kLabelHalo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(text, c.weave != tracing::Weave::Unknown ? kKnownColour : kUnknownColour);
    }
    QFont problemFont = painter.font();
    problemFont.setPointSizeF(10);
    problemFont.setBold(true);
    // The problems' drawText uses this painter font. The troubles pass problemFont to addText
    // themselves.
    painter.setFont(problemFont);

    // Places that are no proper crossing, in red with their reason.
    for (const auto& pr : tr.problems) {
        const QPointF p = toScreen(pr.at);
        painter.setPen(QPen(QColor(220, 0, 0), 2));
        painter.drawEllipse(p, 10, 10);
        painter.drawText(QPointF(p.x() + 13, p.y() + 16), QString::fromStdString(pr.reason));
    }

    // Where the string could not be found, in red with the reason beside.
    for (const TraceTrouble& t : troubles_) {
        const QPointF p = toScreen(t.at);
        painter.setPen(QPen(QColor(220, 0, 0), 2.5));
        painter.drawEllipse(p, 14, 14);
        QPainterPath text;
        text.addText(QPointF(p.x() + 17, p.y() + 5), problemFont, t.reason);
        painter.strokePath(text, QPen(QColor(255, 255, 255, 235), kLabelHalo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(text, QColor(220, 0, 0));
    }

    // The rectangle being chosen.
    if (choosing_) {
        // The rectangle is kept in tracing units and mapped again at each paint, so it follows
        // zoom and pan.
        const QRectF band = QRectF(toScreen(regionFrom_), toScreen(regionTo_)).normalized();
        painter.setPen(QPen(QColor(0, 90, 200), 1.5, Qt::DashLine));
        painter.setBrush(QColor(0, 90, 200, 30));
        painter.drawRect(band);
        painter.setBrush(Qt::NoBrush);
    }
}

}  // namespace cw
