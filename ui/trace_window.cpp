#include "ui/trace_window.h"

#include "tracing/tracing_file.h"
#include "ui/ask_user.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_set>

namespace cw {

using tracing::Vec;

// One step of the undo stack: the state before and after an edit.
class StateCommand : public QUndoCommand {
public:
    StateCommand(TraceWindow* w, TraceWindow::State before, TraceWindow::State after, const QString& text)
        : QUndoCommand(text), w_(w), before_(std::move(before)), after_(std::move(after)) {}
    void redo() override { w_->apply(after_); }
    void undo() override { w_->apply(before_); }

private:
    TraceWindow* w_;
    TraceWindow::State before_, after_;
};

namespace {

// Hit distances on the screen, in pixels.
constexpr double kPointHit = 7;
constexpr double kCrossingHit = 8;
constexpr double kSegmentHit = 5;
// Freehand strokes are thinned to this many screen pixels.
constexpr double kThinPixels = 3;

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

double distanceToSegment(QPointF p, QPointF a, QPointF b, double* along = nullptr) {
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    if (along) *along = t;
    return distance(p, a + t * d);
}

// The string's pen and the half length of the cut in an under strand, in pixels.
constexpr double kStringPen = 2.5;
constexpr double kGapHalf = 7;
// The points' dots: the first point's and the others' radii.
constexpr double kFirstDot = 5.5;
constexpr double kDot = 3.5;
// The ring round a crossing not known.
constexpr double kRing = 7;
constexpr double kRingPen = 1.6;

// The crossing numbers: one size on the screen at every zoom, bold, with a
// white halo against the picture; `kLabelPad` is the room round the digits
// inside a label's box (the halo), `kLabelClearance` the least room between
// a box and the string, a dot, a ring, the arrow or another box.
constexpr double kLabelPixels = 15;
constexpr double kLabelPad = 2.5;
constexpr double kLabelClearance = 2;
constexpr double kLabelHalo = 3.5;
const QColor kKnownColour(180, 0, 0);
const QColor kUnknownColour(190, 85, 0);

QFont labelFont() {
    QFont font;
    font.setPixelSize(static_cast<int>(kLabelPixels));
    font.setBold(true);
    return font;
}

QString labelText(const tracing::Crossing& c) {
    return c.weave != tracing::Weave::Unknown ? QString::number(c.label) : QString("?%1").arg(c.label);
}

// Whether the segment a-b meets the rectangle r (its corners on both sides
// of the segment's line, or on it, within the segment's box).
bool segmentMeetsRect(QPointF a, QPointF b, const QRectF& r) {
    if (std::max(a.x(), b.x()) < r.left() || std::min(a.x(), b.x()) > r.right() || std::max(a.y(), b.y()) < r.top() ||
        std::min(a.y(), b.y()) > r.bottom())
        return false;
    const QPointF d = b - a;
    bool neg = false, pos = false;
    for (const QPointF c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        const double side = d.x() * (c.y() - a.y()) - d.y() * (c.x() - a.x());
        neg = neg || side <= 0;
        pos = pos || side >= 0;
    }
    return neg && pos;
}

double distanceToRect(QPointF p, const QRectF& r) {
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

// The arrow head that shows the direction of travel on the first segment a-b.
QPolygonF arrowHead(QPointF a, QPointF b) {
    const double len = distance(a, b);
    if (len <= 0) return {};
    const QPointF dir = (b - a) / len, normal(-dir.y(), dir.x());
    const QPointF tip = a + dir * std::min(len * 0.8, 38.0);
    const double s = 13;
    return QPolygonF({tip, tip - dir * s + normal * s * 0.55, tip - dir * s - normal * s * 0.55});
}

// The path a tracing is saved under: a name typed without an extension
// gets ".json" (what the Open dialog lists); another extension is kept.
QString tracingPath(const QString& typed) {
    if (typed.isEmpty() || !QFileInfo(typed).suffix().isEmpty()) return typed;
    return typed + (typed.endsWith('.') ? "json" : ".json");
}

}  // namespace

class TraceCanvas : public QWidget {
public:
    explicit TraceCanvas(TraceWindow* w) : QWidget(w), w_(w) {
        setMinimumSize(300, 300);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    int pointAt(QPointF p) const;
    int crossingAt(QPointF p) const;
    int segmentAt(QPointF p) const;
    // The crossing whose number is at p, or -1.
    int labelAt(QPointF p) const;

    TraceWindow* w_;
    bool spaceHeld_ = false;
    bool panning_ = false;
    QPointF panFrom_;
    int dragging_ = -1;
    TraceWindow::State dragStart_;
    bool moved_ = false;
    bool stroking_ = false;
    std::vector<Vec> stroke_;
};

int TraceCanvas::pointAt(QPointF p) const {
    const auto& pts = w_->state_.points;
    int best = -1;
    double bestD = kPointHit;
    for (size_t k = 0; k < pts.size(); ++k) {
        const double d = distance(p, w_->toScreen(pts[k]));
        if (d <= bestD) {
            bestD = d;
            best = static_cast<int>(k);
        }
    }
    return best;
}

int TraceCanvas::crossingAt(QPointF p) const {
    const auto& cs = w_->traced_.crossings;
    int best = -1;
    double bestD = kCrossingHit;
    for (size_t k = 0; k < cs.size(); ++k) {
        const double d = distance(p, w_->toScreen(cs[k].at));
        if (d <= bestD) {
            bestD = d;
            best = static_cast<int>(k);
        }
    }
    return best;
}

int TraceCanvas::labelAt(QPointF p) const {
    for (const TraceWindow::Label& l : w_->labels())
        if (l.rect.adjusted(-kLabelClearance, -kLabelClearance, kLabelClearance, kLabelClearance).contains(p))
            return l.crossing;
    return -1;
}

int TraceCanvas::segmentAt(QPointF p) const {
    const auto& pts = w_->state_.points;
    const int n = static_cast<int>(pts.size());
    const int m = w_->state_.closed ? n : n - 1;
    int best = -1;
    double bestD = kSegmentHit;
    for (int s = 0; s < m; ++s) {
        const double d = distanceToSegment(p, w_->toScreen(pts[static_cast<size_t>(s)]),
                                           w_->toScreen(pts[static_cast<size_t>((s + 1) % n)]));
        if (d <= bestD) {
            bestD = d;
            best = s;
        }
    }
    return best;
}

void TraceCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus();
    const QPointF pos = e->position();
    if (e->button() == Qt::MiddleButton || (e->button() == Qt::LeftButton && spaceHeld_)) {
        panning_ = true;
        panFrom_ = pos;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    const auto& st = w_->state_;
    // A crossing's number always sets it; on a crossing with a point lying
    // on it, the nearer of the two takes the click.
    if (const int labelled = labelAt(pos); labelled >= 0) {
        w_->cycleCrossing(labelled);
        return;
    }
    int point = pointAt(pos);
    const int crossing = crossingAt(pos);
    if (point >= 0 && crossing >= 0 &&
        distance(pos, w_->toScreen(w_->traced_.crossings[static_cast<size_t>(crossing)].at)) <=
            distance(pos, w_->toScreen(st.points[static_cast<size_t>(point)])))
        point = -1;
    if (point == 0 && !st.closed && st.points.size() >= 3) {
        w_->closeLoop();
        return;
    }
    if (point >= 0) {
        w_->selected_ = point;
        dragging_ = point;
        dragStart_ = st;
        moved_ = false;
        update();
        return;
    }
    if (crossing >= 0) {
        w_->cycleCrossing(crossing);
        return;
    }
    if (w_->freehand_ && !st.closed) {
        stroking_ = true;
        stroke_ = {w_->toWorld(pos)};
        return;
    }
    const int segment = segmentAt(pos);
    if (segment >= 0) {
        w_->insertPoint(segment, w_->toWorld(pos));
        dragging_ = segment + 1;
        dragStart_ = w_->state_;
        moved_ = false;
        return;
    }
    if (!st.closed) {
        w_->addPoint(w_->toWorld(pos));
        return;
    }
    w_->selected_ = -1;
    update();
}

void TraceCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    if (panning_) {
        w_->offset_ += pos - panFrom_;
        panFrom_ = pos;
        update();
        return;
    }
    if (stroking_) {
        stroke_.push_back(w_->toWorld(pos));
        update();
        return;
    }
    if (dragging_ >= 0 && (e->buttons() & Qt::LeftButton)) {
        TraceWindow::State s = w_->state_;
        const int n = static_cast<int>(s.points.size());
        if (dragging_ >= n) return;
        s.points[static_cast<size_t>(dragging_)] = w_->toWorld(pos);
        // A crossing may slide from a segment onto the next or the one before.
        const int m = s.closed ? n : n - 1;
        std::vector<std::vector<int>> map(static_cast<size_t>(std::max(m, 0)));
        for (int k = 0; k < m; ++k) {
            auto& to = map[static_cast<size_t>(k)];
            to = {k};
            if (k > 0 || s.closed) to.push_back((k - 1 + m) % m);
            if (k < m - 1 || s.closed) to.push_back((k + 1) % m);
        }
        s.over = TraceWindow::carryOver(s.over, map, s);
        moved_ = true;
        w_->apply(s);  // live; one undo step on release
    }
}

void TraceCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (panning_) {
        panning_ = false;
        unsetCursor();
        return;
    }
    if (stroking_ && e->button() == Qt::LeftButton) {
        stroking_ = false;
        stroke_.push_back(w_->toWorld(e->position()));
        const auto& pts = w_->state_.points;
        // A stroke ending on the first point closes the loop.
        const Vec first = pts.empty() ? stroke_.front() : pts.front();
        std::vector<Vec> thinned = tracing::thin(stroke_, kThinPixels / w_->zoom_);
        const bool closeIt = pts.size() + thinned.size() >= 4 &&
                             distance(w_->toScreen(stroke_.back()), w_->toScreen(first)) <= kPointHit;
        if (closeIt) thinned.pop_back();
        w_->appendStroke(thinned, closeIt);
        stroke_.clear();
        return;
    }
    if (dragging_ >= 0 && e->button() == Qt::LeftButton) {
        const int index = dragging_;
        dragging_ = -1;
        if (moved_) {
            const TraceWindow::State after = w_->state_;
            w_->apply(dragStart_);
            w_->undo_->push(new StateCommand(w_, dragStart_, after, QString("Move point %1").arg(index)));
        }
    }
}

void TraceCanvas::wheelEvent(QWheelEvent* e) {
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const Vec under = w_->toWorld(e->position());
    w_->zoom_ = std::clamp(w_->zoom_ * std::pow(1.2, steps), 0.02, 64.0);
    // Keep the point under the cursor where it is.
    w_->offset_ = e->position() - QPointF(under.x * w_->zoom_, under.y * w_->zoom_);
    update();
}

void TraceCanvas::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        if (!e->isAutoRepeat()) spaceHeld_ = true;
        setCursor(Qt::OpenHandCursor);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        w_->closeLoop();
        return;
    }
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
        if (w_->selected_ >= 0) w_->deletePoint(w_->selected_);
        return;
    }
    QWidget::keyPressEvent(e);
}

void TraceCanvas::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        spaceHeld_ = false;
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
    if (!w_->picture_.isNull()) {
        painter.save();
        painter.setOpacity(w_->opacity_);
        painter.translate(w_->offset_);
        painter.scale(w_->zoom_, w_->zoom_);
        painter.drawImage(QPointF(0, 0), w_->picture_);
        painter.restore();
    }
    const auto& st = w_->state_;
    const auto& tr = w_->traced_;
    const int n = static_cast<int>(st.points.size());
    const int m = st.closed ? n : std::max(0, n - 1);
    auto screen = [&](int k) { return w_->toScreen(st.points[static_cast<size_t>(k)]); };

    // The string, with a gap in the under strand at each known crossing.
    const double pen = kStringPen, gapHalf = kGapHalf;
    std::vector<std::vector<double>> gaps(static_cast<size_t>(m));
    for (const auto& c : tr.crossings) {
        if (c.weave == tracing::Weave::Unknown) continue;
        const bool firstOver = c.weave == tracing::Weave::FirstOver;
        const int under = firstOver ? c.second : c.first;
        if (under < m) gaps[static_cast<size_t>(under)].push_back(firstOver ? c.alongSecond : c.alongFirst);
    }
    painter.setPen(QPen(QColor(20, 20, 20), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int s = 0; s < m; ++s) {
        const QPointF a = screen(s), b = screen((s + 1) % n);
        const double len = distance(a, b);
        auto& cuts = gaps[static_cast<size_t>(s)];
        std::sort(cuts.begin(), cuts.end());
        double from = 0;
        for (const double t : cuts) {
            const double half = len > 0 ? gapHalf / len : 0;
            if (t - half > from) painter.drawLine(a + from * (b - a), a + (t - half) * (b - a));
            from = std::max(from, t + half);
        }
        if (from < 1) painter.drawLine(a + from * (b - a), b);
    }
    if (!stroke_.empty()) {
        painter.setPen(QPen(QColor(0, 90, 200), 1.5));
        for (size_t k = 0; k + 1 < stroke_.size(); ++k) painter.drawLine(w_->toScreen(stroke_[k]), w_->toScreen(stroke_[k + 1]));
    }

    // The direction of travel: an arrow along the first segment.
    if (n >= 2) {
        const QPolygonF head = arrowHead(screen(0), screen(1));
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
        painter.setBrush(k == w_->selected_ ? QColor(0, 90, 200) : (first ? QColor(120, 220, 150) : QColor(255, 255, 255)));
        const double r = first ? kFirstDot : kDot;
        painter.drawEllipse(p, r, r);
    }
    painter.setBrush(Qt::NoBrush);

    // The crossings: a ring where not known, and each number (`?n` where not
    // known) in the box placed for it, with a halo against the picture.
    painter.setPen(QPen(QColor(230, 120, 0), kRingPen));
    for (const auto& c : tr.crossings)
        if (c.weave == tracing::Weave::Unknown) painter.drawEllipse(w_->toScreen(c.at), kRing, kRing);
    const QFont font = labelFont();
    const QRectF visible = QRectF(rect()).adjusted(-kLabelHalo, -kLabelHalo, kLabelHalo, kLabelHalo);
    for (const TraceWindow::Label& l : w_->labels()) {
        if (!l.rect.intersects(visible)) continue;
        const auto& c = tr.crossings[static_cast<size_t>(l.crossing)];
        QPainterPath text;
        text.addText(QPointF(l.rect.left() + kLabelPad, l.rect.bottom() - kLabelPad), font, labelText(c));
        painter.strokePath(text, QPen(QColor(255, 255, 255, 235), kLabelHalo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(text, c.weave != tracing::Weave::Unknown ? kKnownColour : kUnknownColour);
    }
    QFont problemFont = painter.font();
    problemFont.setPointSizeF(10);
    problemFont.setBold(true);
    painter.setFont(problemFont);

    // Places that are no proper crossing, in red with their reason.
    for (const auto& pr : tr.problems) {
        const QPointF p = w_->toScreen(pr.at);
        painter.setPen(QPen(QColor(220, 0, 0), 2));
        painter.drawEllipse(p, 10, 10);
        painter.drawText(QPointF(p.x() + 13, p.y() + 16), QString::fromStdString(pr.reason));
    }
}

TraceWindow::TraceWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Trace");
    resize(900, 760);
    undo_ = new QUndoStack(this);

    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    auto* openPicture = new QPushButton("Open &picture...", this);
    opacitySlider_ = new QSlider(Qt::Horizontal, this);
    opacitySlider_->setRange(0, 100);
    opacitySlider_->setValue(static_cast<int>(opacity_ * 100));
    opacitySlider_->setMaximumWidth(120);
    opacitySlider_->setToolTip("Opacity of the picture");
    auto* fitButton = new QPushButton("&Fit", this);
    freehandBox_ = new QCheckBox("Freehan&d", this);
    auto* openTracingButton = new QPushButton("&Open tracing...", this);
    auto* saveTracingButton = new QPushButton("&Save tracing...", this);
    auto* undoButton = new QPushButton("Undo", this);
    auto* redoButton = new QPushButton("Redo", this);
    tools->addWidget(openPicture);
    tools->addWidget(new QLabel("Opacity", this));
    tools->addWidget(opacitySlider_);
    tools->addWidget(fitButton);
    tools->addWidget(freehandBox_);
    tools->addStretch(1);
    tools->addWidget(undoButton);
    tools->addWidget(redoButton);
    tools->addWidget(openTracingButton);
    tools->addWidget(saveTracingButton);
    layout->addLayout(tools);

    canvas_ = new TraceCanvas(this);
    layout->addWidget(canvas_, 1);

    sequence_ = new QLineEdit(this);
    sequence_->setReadOnly(true);
    sequence_->setPlaceholderText("The sequence appears here once the loop is closed");
    layout->addWidget(sequence_);
    auto* bottom = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setWordWrap(false);
    useButton_ = new QPushButton("&Use sequence", this);
    lookalikesButton_ = new QPushButton("&Look-alikes...", this);
    bottom->addWidget(status_, 1);
    bottom->addWidget(lookalikesButton_);
    bottom->addWidget(useButton_);
    layout->addLayout(bottom);

    QAction* undoAction = undo_->createUndoAction(this, "Undo");
    undoAction->setShortcut(QKeySequence::Undo);
    QAction* redoAction = undo_->createRedoAction(this, "Redo");
    // Ctrl+Shift+Z and Ctrl+Y, and the desktop's own keys; each key once, or
    // it is an ambiguous shortcut and does nothing.
    QList<QKeySequence> redoKeys = {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")};
    for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redoKeys.contains(k)) redoKeys.push_back(k);
    redoAction->setShortcuts(redoKeys);
    addAction(undoAction);
    addAction(redoAction);
    for (QAction* a : {undoAction, redoAction}) a->setShortcutContext(Qt::WindowShortcut);
    connect(undoButton, &QPushButton::clicked, undo_, &QUndoStack::undo);
    connect(redoButton, &QPushButton::clicked, undo_, &QUndoStack::redo);
    connect(undo_, &QUndoStack::canUndoChanged, undoButton, &QWidget::setEnabled);
    connect(undo_, &QUndoStack::canRedoChanged, redoButton, &QWidget::setEnabled);
    undoButton->setEnabled(false);
    redoButton->setEnabled(false);

    QList<QKeySequence> zoomInKeys = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    for (const QKeySequence& k : {QKeySequence("Ctrl+="), QKeySequence("Ctrl++")})
        if (!zoomInKeys.contains(k)) zoomInKeys.push_back(k);
    for (const QKeySequence& k : zoomInKeys)
        connect(new QShortcut(k, this), &QShortcut::activated, this, [this] { zoomBy(1.25); });
    connect(new QShortcut(QKeySequence(QKeySequence::ZoomOut), this), &QShortcut::activated, this,
            [this] { zoomBy(0.8); });

    connect(openPicture, &QPushButton::clicked, this, [this] { choosePicture(); });
    connect(opacitySlider_, &QSlider::valueChanged, this, [this](int v) { setOpacity(v); });
    connect(fitButton, &QPushButton::clicked, this, &TraceWindow::fit);
    connect(freehandBox_, &QCheckBox::toggled, this, [this](bool on) { freehand_ = on; });
    connect(openTracingButton, &QPushButton::clicked, this, [this] { chooseOpenTracing(); });
    connect(saveTracingButton, &QPushButton::clicked, this, [this] { chooseSaveTracing(); });
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, [this] { chooseSaveTracing(); });
    saveTracingButton->setToolTip(
        QString("Save the tracing (%1)").arg(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)));
    connect(useButton_, &QPushButton::clicked, this, [this] {
        if (canUse()) emit useSequence(sequenceText());
    });
    connect(lookalikesButton_, &QPushButton::clicked, this, [this] {
        if (lookalikesButton_->isEnabled()) emit lookalikes(sequenceText());
    });
    recompute();
}

QWidget* TraceWindow::canvas() const { return canvas_; }

QPointF TraceWindow::toScreen(Vec p) const { return offset_ + QPointF(p.x * zoom_, p.y * zoom_); }

Vec TraceWindow::toWorld(QPointF p) const {
    return {(p.x() - offset_.x()) / zoom_, (p.y() - offset_.y()) / zoom_};
}

std::vector<TraceWindow::Label> TraceWindow::labels() const {
    if (placedRevision_ != revision_ || placedZoom_ != zoom_) {
        placed_ = placeLabels();
        placedRevision_ = revision_;
        placedZoom_ = zoom_;
    }
    std::vector<Label> out = placed_;
    for (Label& l : out) l.rect.translate(offset_);
    return out;
}

std::vector<TraceWindow::Label> TraceWindow::placeLabels() const {
    // Everything in screen pixels with the pan left out.
    const auto& cs = traced_.crossings;
    const auto& pts = state_.points;
    const int n = static_cast<int>(pts.size());
    const int m = state_.closed ? n : std::max(0, n - 1);
    auto at = [&](Vec p) { return QPointF(p.x * zoom_, p.y * zoom_); };
    auto point = [&](int k) { return at(pts[static_cast<size_t>(k)]); };
    const QFontMetricsF metrics(labelFont());
    const double h = metrics.capHeight() + 2 * kLabelPad;
    auto boxAt = [&](QPointF centre, double w) { return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h); };

    std::vector<Label> out(cs.size());
    std::vector<double> widths(cs.size());
    for (size_t k = 0; k < cs.size(); ++k) {
        widths[k] = metrics.horizontalAdvance(labelText(cs[k])) + 2 * kLabelPad;
        out[k] = {static_cast<int>(k), boxAt(at(cs[k].at) + QPointF(8 + widths[k] / 2, -8 - h / 2), widths[k]),
                  kLabelPixels, false};
    }
    // So many crossings that no sequence is made of them: beside each, unplaced.
    if (static_cast<int>(cs.size()) > kMaxCrossings) return out;

    // What a label keeps clear of: the string, the dots, the rings and the arrow.
    struct Disc {
        QPointF centre;
        double radius;
    };
    std::vector<Disc> discs;
    for (int k = 0; k < n; ++k) discs.push_back({point(k), (k == 0 ? kFirstDot : kDot) + 0.6});
    for (const auto& c : cs)
        if (c.weave == tracing::Weave::Unknown) discs.push_back({at(c.at), kRing + kRingPen / 2});
    QRectF arrow;
    if (n >= 2) arrow = arrowHead(point(0), point(1)).boundingRect();
    const double stringClear = kStringPen / 2 + kLabelClearance;
    const double widest = cs.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    const double reach = 4 * h + widest;  // how far out from its crossing a label's centre may go

    // What lies near each crossing, so that a box is tested against that only.
    const double around = reach + widest + h + kRing + kFirstDot + 2 * kLabelClearance;
    std::vector<std::vector<int>> nearSegments(cs.size()), nearDiscs(cs.size()), nearCrossings(cs.size());
    for (size_t k = 0; k < cs.size(); ++k) {
        const QPointF o = at(cs[k].at);
        const QRectF region(o.x() - around, o.y() - around, 2 * around, 2 * around);
        for (int seg = 0; seg < m; ++seg) {
            const QPointF a = point(seg), b = point((seg + 1) % n);
            if (QRectF(a, b).normalized().adjusted(-1, -1, 1, 1).intersects(region))
                nearSegments[k].push_back(seg);
        }
        for (size_t d = 0; d < discs.size(); ++d)
            if (region.adjusted(-discs[d].radius, -discs[d].radius, discs[d].radius, discs[d].radius)
                    .contains(discs[d].centre))
                nearDiscs[k].push_back(static_cast<int>(d));
        for (size_t j = 0; j < cs.size(); ++j)
            if (j != k && distance(o, at(cs[j].at)) <= 2 * around) nearCrossings[k].push_back(static_cast<int>(j));
    }
    // How many things a box at crossing k meets, the other labels left out.
    auto hits = [&](size_t k, const QRectF& box) {
        int count = 0;
        const QRectF wide = box.adjusted(-stringClear, -stringClear, stringClear, stringClear);
        for (int seg : nearSegments[k])
            if (segmentMeetsRect(point(seg), point((seg + 1) % n), wide)) count += 2;
        for (int d : nearDiscs[k])
            if (distanceToRect(discs[static_cast<size_t>(d)].centre, box) <
                discs[static_cast<size_t>(d)].radius + kLabelClearance)
                ++count;
        if (!arrow.isNull() && box.adjusted(-kLabelClearance, -kLabelClearance, kLabelClearance, kLabelClearance)
                                   .intersects(arrow))
            ++count;
        return count;
    };

    // The places tried round crossing k, best first: in the sectors between
    // the four arms of the string there, the widest first, near the middle
    // of a sector and near the crossing first.
    struct Candidate {
        QRectF box;
        double score;
    };
    auto candidates = [&](size_t k) {
        const auto& c = cs[k];
        const QPointF o = at(c.at);
        constexpr double kTurn = 2 * std::numbers::pi;
        std::vector<double> arms;
        for (int seg : {c.first, c.second}) {
            const QPointF d = point((seg + 1) % n) - point(seg);
            const double a = std::atan2(d.y(), d.x());
            arms.push_back(std::fmod(a + 2 * kTurn, kTurn));
            arms.push_back(std::fmod(a + 2.5 * kTurn, kTurn));
        }
        std::sort(arms.begin(), arms.end());
        std::vector<std::pair<double, double>> sectors;  // from, width
        for (size_t a = 0; a < arms.size(); ++a)
            sectors.push_back({arms[a], (a + 1 < arms.size() ? arms[a + 1] : arms[0] + kTurn) - arms[a]});
        std::stable_sort(sectors.begin(), sectors.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
        const double w = widths[k];
        const double least = c.weave == tracing::Weave::Unknown ? kRing + kRingPen / 2 + kLabelClearance : stringClear;
        const double first = std::max(0.5 * std::min(w, h), least);
        std::vector<Candidate> list;
        static constexpr double kShares[] = {0.5, 0.38, 0.62, 0.26, 0.74, 0.14, 0.86};
        for (size_t rank = 0; rank < sectors.size(); ++rank)
            for (const double share : kShares) {
                const double angle = sectors[rank].first + share * sectors[rank].second;
                for (double r = first; r <= first + reach; r += 0.2 * h) {
                    const QRectF box = boxAt(o + r * QPointF(std::cos(angle), std::sin(angle)), w);
                    if (distanceToRect(o, box) < least) continue;
                    list.push_back({box, r / h + 1.5 * std::abs(share - 0.5) + 0.6 * static_cast<double>(rank)});
                }
            }
        std::stable_sort(list.begin(), list.end(), [](const Candidate& x, const Candidate& y) { return x.score < y.score; });
        return list;
    };

    // The most hemmed-in crossings choose first.
    std::vector<std::vector<Candidate>> lists(cs.size());
    std::vector<int> room(cs.size(), 0);
    std::vector<size_t> order(cs.size());
    for (size_t k = 0; k < cs.size(); ++k) {
        order[k] = k;
        lists[k] = candidates(k);
        for (const Candidate& c : lists[k]) room[k] += hits(k, c.box) == 0;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return room[a] < room[b]; });
    std::vector<bool> done(cs.size(), false);
    for (const size_t k : order) {
        auto meetsLabel = [&](const QRectF& box) {
            const QRectF wide = box.adjusted(-kLabelClearance, -kLabelClearance, kLabelClearance, kLabelClearance);
            return std::any_of(nearCrossings[k].begin(), nearCrossings[k].end(), [&](int j) {
                return done[static_cast<size_t>(j)] && out[static_cast<size_t>(j)].rect.intersects(wide);
            });
        };
        // The first clear place; else the one that meets least.
        int fewest = -1;
        for (const Candidate& c : lists[k]) {
            const int bad = hits(k, c.box) + meetsLabel(c.box);
            if (fewest < 0 || bad < fewest) {
                fewest = bad;
                out[k] = {static_cast<int>(k), c.box, kLabelPixels, bad == 0};
            }
            if (bad == 0) break;
        }
        done[k] = true;
    }
    return out;
}

QString TraceWindow::sequenceText() const { return QString::fromStdString(traced_.sequence()); }

bool TraceWindow::canUse() const {
    return state_.closed && traced_.problems.empty() && !traced_.crossings.empty() && traced_.allKnown() &&
           static_cast<int>(traced_.crossings.size()) <= kMaxCrossings;
}

QString TraceWindow::reason() const {
    const int n = static_cast<int>(state_.points.size());
    if (!traced_.problems.empty()) {
        QString r = "Not a proper crossing: " + QString::fromStdString(traced_.problems.front().reason);
        if (traced_.problems.size() > 1) r += QString(" (and %1 more places)").arg(traced_.problems.size() - 1);
        return r;
    }
    if (!state_.closed)
        return n < 3 ? QString("Click to lay the string point by point, in travel order")
                     : QString("Close the loop: click the first point or press Enter");
    const int crossings = static_cast<int>(traced_.crossings.size());
    if (crossings == 0) return "No crossings yet";
    if (crossings > kMaxCrossings) return QString("More than %1 crossings (%2)").arg(kMaxCrossings).arg(crossings);
    const int unknown = traced_.unknownCount();
    if (unknown > 0)
        return QString("%1 of %2 crossings not known: click each to choose which pass is over").arg(unknown).arg(crossings);
    return QString("%1 crossings, all known").arg(crossings);
}

void TraceWindow::apply(const State& s) {
    state_ = s;
    if (selected_ >= static_cast<int>(state_.points.size())) selected_ = -1;
    recompute();
}

void TraceWindow::recompute() {
    const bool closed = state_.closed && state_.points.size() >= 3;
    traced_ = tracing::trace(state_.points, state_.over, closed);
    ++revision_;
    updateControls();
    canvas_->update();
}

void TraceWindow::updateControls() {
    sequence_->setText(state_.closed ? sequenceText() : QString());
    const bool ok = canUse();
    useButton_->setEnabled(ok);
    const bool marks = state_.closed && traced_.problems.empty() && traced_.unknownCount() > 0 &&
                       static_cast<int>(traced_.crossings.size()) <= kMaxCrossings;
    lookalikesButton_->setEnabled(marks);
    const QString why = reason();
    status_->setText(why);
    status_->setStyleSheet(traced_.problems.empty() ? QString() : QString("color: #c00000"));
    useButton_->setToolTip(ok ? QString("Put the sequence into the Input memo") : why);
}

void TraceWindow::setState(const State& s, const QString& what) {
    if (s == state_) return;
    undo_->push(new StateCommand(this, state_, s, what));
}

void TraceWindow::addPoint(Vec p) {
    State s = state_;
    if (s.closed) return;
    if (!s.points.empty() && distance(toScreen(s.points.back()), toScreen(p)) < 1) return;
    s.points.push_back(p);
    selected_ = static_cast<int>(s.points.size()) - 1;
    setState(s, "Add point");
}

void TraceWindow::closeLoop() {
    if (state_.closed || state_.points.size() < 3) return;
    State s = state_;
    s.closed = true;
    setState(s, "Close the loop");
}

std::vector<tracing::OverEntry> TraceWindow::carryOver(const std::vector<tracing::OverEntry>& over,
                                                       const std::vector<std::vector<int>>& segmentMap,
                                                       const State& to) {
    const tracing::Tracing t = tracing::trace(to.points, {}, to.closed && to.points.size() >= 3);
    std::unordered_set<std::int64_t> crossing;
    auto key = [](int a, int b) { return static_cast<std::int64_t>(std::min(a, b)) * 4294967296LL + std::max(a, b); };
    for (const auto& c : t.crossings) crossing.insert(key(c.first, c.second));
    std::vector<tracing::OverEntry> out;
    auto taken = [&](int a, int b) {
        return std::any_of(out.begin(), out.end(),
                           [&](const auto& o) { return o.i == std::min(a, b) && o.j == std::max(a, b); });
    };
    auto valid = [&](const tracing::OverEntry& e) {
        return e.i >= 0 && e.j >= 0 && e.i < static_cast<int>(segmentMap.size()) &&
               e.j < static_cast<int>(segmentMap.size()) && !segmentMap[static_cast<size_t>(e.i)].empty() &&
               !segmentMap[static_cast<size_t>(e.j)].empty();
    };
    // First the entries whose first candidates still cross, then the others
    // on the first of their other candidates that crosses and is not taken.
    std::vector<bool> done(over.size(), false);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < over.size(); ++k) {
            const auto& e = over[k];
            if (done[k] || !valid(e)) continue;
            const auto& as = segmentMap[static_cast<size_t>(e.i)];
            const auto& bs = segmentMap[static_cast<size_t>(e.j)];
            for (size_t x = 0; x < as.size() && !done[k]; ++x)
                for (size_t y = 0; y < bs.size() && !done[k]; ++y) {
                    if ((pass == 0) != (x == 0 && y == 0)) continue;
                    const int a = as[x], b = bs[y];
                    if (a == b || !crossing.count(key(a, b)) || taken(a, b)) continue;
                    out.push_back({std::min(a, b), std::max(a, b), e.top == e.i ? a : b});
                    done[k] = true;
                }
        }
    return out;
}

void TraceWindow::insertPoint(int segment, Vec p) {
    State s = state_;
    const int n = static_cast<int>(s.points.size());
    if (segment < 0 || segment >= n) return;
    s.points.insert(s.points.begin() + segment + 1, p);
    std::vector<std::vector<int>> map(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        map[static_cast<size_t>(k)] = k < segment ? std::vector<int>{k} : k == segment ? std::vector<int>{k, k + 1}
                                                                                        : std::vector<int>{k + 1};
    s.over = carryOver(state_.over, map, s);
    selected_ = segment + 1;
    setState(s, "Insert point");
}

void TraceWindow::deletePoint(int index) {
    State s = state_;
    const int n = static_cast<int>(s.points.size());
    if (index < 0 || index >= n) return;
    s.points.erase(s.points.begin() + index);
    if (s.points.size() < 3) s.closed = false;
    // Old segment k ran from point k; the two segments at the point become one.
    std::vector<std::vector<int>> map(static_cast<size_t>(n));
    auto newIndex = [index](int q) { return q < index ? q : q - 1; };
    for (int k = 0; k < n; ++k) {
        if (state_.closed) {
            const int before = (index - 1 + n) % n;
            map[static_cast<size_t>(k)] = {k == index || k == before ? newIndex(before) : newIndex(k)};
        } else if (k < n - 1) {
            if (index == 0) {
                if (k > 0) map[static_cast<size_t>(k)] = {k - 1};
            } else if (index == n - 1) {
                if (k < n - 2) map[static_cast<size_t>(k)] = {k};
            } else {
                map[static_cast<size_t>(k)] = {k < index - 1 ? k : k <= index ? index - 1 : k - 1};
            }
        }
    }
    s.over = carryOver(state_.over, map, s);
    selected_ = -1;
    setState(s, "Delete point");
}

void TraceWindow::cycleCrossing(int crossing) {
    if (crossing < 0 || crossing >= static_cast<int>(traced_.crossings.size())) return;
    const auto& c = traced_.crossings[static_cast<size_t>(crossing)];
    State s = state_;
    std::erase_if(s.over, [&](const auto& e) { return e.i == c.first && e.j == c.second; });
    // Not known -> first pass over -> second pass over -> not known.
    if (c.weave == tracing::Weave::Unknown) s.over.push_back({c.first, c.second, c.first});
    else if (c.weave == tracing::Weave::FirstOver) s.over.push_back({c.first, c.second, c.second});
    setState(s, QString("Weave of crossing %1").arg(c.label));
}

void TraceWindow::appendStroke(const std::vector<Vec>& stroke, bool closeIt) {
    State s = state_;
    if (s.closed) return;
    for (const Vec p : stroke)
        if (s.points.empty() || distance(toScreen(s.points.back()), toScreen(p)) >= 1) s.points.push_back(p);
    if (closeIt && s.points.size() >= 3) s.closed = true;
    setState(s, "Freehand stroke");
}

void TraceWindow::setFreehand(bool on) { freehandBox_->setChecked(on); }

void TraceWindow::setOpacity(int percent) {
    opacity_ = std::clamp(percent, 0, 100) / 100.0;
    if (opacitySlider_->value() != percent) opacitySlider_->setValue(percent);
    canvas_->update();
}

void TraceWindow::zoomBy(double factor) {
    const QPointF centre(canvas_->width() / 2.0, canvas_->height() / 2.0);
    const Vec under = toWorld(centre);
    zoom_ = std::clamp(zoom_ * factor, 0.02, 64.0);
    offset_ = centre - QPointF(under.x * zoom_, under.y * zoom_);
    canvas_->update();
}

void TraceWindow::fit() {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    auto take = [&](double x, double y) {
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
    for (const Vec p : state_.points) take(p.x, p.y);
    if (!any) return;
    const double margin = 20;
    const double w = std::max(x1 - x0, 1.0), h = std::max(y1 - y0, 1.0);
    zoom_ = std::clamp(std::min((canvas_->width() - 2 * margin) / w, (canvas_->height() - 2 * margin) / h), 0.02, 64.0);
    offset_ = QPointF((canvas_->width() - w * zoom_) / 2 - x0 * zoom_, (canvas_->height() - h * zoom_) / 2 - y0 * zoom_);
    canvas_->update();
}

bool TraceWindow::openPicture(const QString& path) {
    QImageReader reader(path);
    const QByteArray format = reader.format().toLower();
    if (!format.isEmpty() && format != "png" && format != "jpeg" && format != "jpg" && format != "bmp") {
        status_->setText("Cannot open picture " + path + ": only PNG, JPEG and BMP pictures are taken");
        return false;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        status_->setText("Cannot open picture " + path + ": " + reader.errorString());
        return false;
    }
    picture_ = std::move(image);
    picturePath_ = QFileInfo(path).absoluteFilePath();
    fit();
    return true;
}

bool TraceWindow::openTracing(const QString& path) {
    const tracing::ReadResult r = tracing::readTracing(QFile::encodeName(path).toStdString());
    auto refuse = [&](const std::string& why) {
        status_->setText("Cannot open " + path + ": " + QString::fromStdString(why));
        status_->setStyleSheet("color: #c00000");
        return false;
    };
    if (!r.ok) return refuse(r.error);
    State s;
    s.points = r.file.points;
    s.closed = s.points.size() >= 3;
    s.over = r.file.over;
    const tracing::Tracing t = tracing::trace(s.points, s.over, s.closed);
    if (!t.problems.empty() && t.problems.front().kind == tracing::ProblemKind::BadCoordinate)
        return refuse(t.problems.front().reason);
    if (t.problems.empty())
        if (auto bad = tracing::checkOver(t, s.over)) return refuse(*bad);
    if (!r.file.image.empty()) {
        const QString image = QFileInfo(path).dir().filePath(QString::fromStdString(r.file.image));
        if (!openPicture(image)) picture_ = QImage();
    }
    setState(s, "Open tracing");
    undo_->setClean();  // as the file holds it
    fit();
    return true;
}

bool TraceWindow::saveTracing(const QString& path) {
    tracing::TracingFile f;
    f.points = state_.points;
    f.over = state_.over;
    if (!picturePath_.isEmpty() && !picture_.isNull())
        f.image = QFileInfo(path).absoluteDir().relativeFilePath(picturePath_).toStdString();
    std::string error;
    if (!tracing::writeTracing(QFile::encodeName(path).toStdString(), f, error)) {
        status_->setText(QString::fromStdString(error));
        return false;
    }
    status_->setText("Saved " + path + (state_.closed ? QString() : QString(" (the loop closes when it is opened)")));
    undo_->setClean();
    return true;
}

bool TraceWindow::hasUnsavedWork() const { return !undo_->isClean() && !state_.points.empty(); }

AskUser& TraceWindow::ask() const { return ask_ ? *ask_ : AskUser::dialogs(); }

bool TraceWindow::maybeSave() {
    if (!hasUnsavedWork()) return true;
    switch (ask().unsavedWork(this, "Trace", "The tracing has unsaved changes. Save them?")) {
        case AskUser::Unsaved::Save: return chooseSaveTracing();
        case AskUser::Unsaved::Discard: return true;
        case AskUser::Unsaved::Cancel: break;
    }
    return false;
}

void TraceWindow::closeEvent(QCloseEvent* event) {
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

void TraceWindow::choosePicture() {
    const QString path = QFileDialog::getOpenFileName(this, "Open picture", QString(),
                                                      "Pictures (*.png *.jpg *.jpeg *.bmp)");
    if (!path.isEmpty()) openPicture(path);
}

void TraceWindow::chooseOpenTracing() {
    if (!maybeSave()) return;
    const QString path = ask().openPath(this, "Open tracing", "Tracings (*.json);;All files (*)");
    if (!path.isEmpty()) openTracing(path);
}

bool TraceWindow::chooseSaveTracing() {
    const QString path = tracingPath(ask().savePath(this, "Save tracing", "tracing.json", "Tracings (*.json)"));
    return !path.isEmpty() && saveTracing(path);
}

}  // namespace cw
