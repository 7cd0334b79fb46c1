#include "ui/trace_window.h"

#include "tracing/tracing_file.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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
    const int point = pointAt(pos);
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
    const int crossing = crossingAt(pos);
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
    const double pen = 2.5, gapHalf = 7;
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
        const QPointF a = screen(0), b = screen(1);
        const double len = distance(a, b);
        if (len > 0) {
            const QPointF dir = (b - a) / len, normal(-dir.y(), dir.x());
            const QPointF tip = a + dir * std::min(len * 0.8, 38.0);
            const double s = 13;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 90, 200));
            painter.drawPolygon(QPolygonF({tip, tip - dir * s + normal * s * 0.55, tip - dir * s - normal * s * 0.55}));
            painter.setBrush(Qt::NoBrush);
        }
    }

    // The points: the first larger, the selected one blue.
    for (int k = 0; k < n; ++k) {
        const QPointF p = screen(k);
        const bool first = k == 0;
        painter.setPen(QPen(first ? QColor(0, 130, 60) : QColor(60, 60, 60), 1.2));
        painter.setBrush(k == w_->selected_ ? QColor(0, 90, 200) : (first ? QColor(120, 220, 150) : QColor(255, 255, 255)));
        const double r = first ? 5.5 : 3.5;
        painter.drawEllipse(p, r, r);
    }
    painter.setBrush(Qt::NoBrush);

    // The crossings, numbered; a question mark where not known.
    QFont font = painter.font();
    font.setPointSizeF(10);
    font.setBold(true);
    painter.setFont(font);
    for (const auto& c : tr.crossings) {
        const QPointF p = w_->toScreen(c.at);
        const bool known = c.weave != tracing::Weave::Unknown;
        if (!known) {
            painter.setPen(QPen(QColor(230, 120, 0), 1.6));
            painter.drawEllipse(p, 7, 7);
        }
        const QString text = known ? QString::number(c.label) : QString("?%1").arg(c.label);
        painter.setPen(known ? QColor(180, 0, 0) : QColor(200, 100, 0));
        painter.drawText(QRectF(p.x() + 6, p.y() - 22, 48, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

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
    redoAction->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence::Redo});
    addAction(undoAction);
    addAction(redoAction);
    for (QAction* a : {undoAction, redoAction}) a->setShortcutContext(Qt::WindowShortcut);
    connect(undoButton, &QPushButton::clicked, undo_, &QUndoStack::undo);
    connect(redoButton, &QPushButton::clicked, undo_, &QUndoStack::redo);
    connect(undo_, &QUndoStack::canUndoChanged, undoButton, &QWidget::setEnabled);
    connect(undo_, &QUndoStack::canRedoChanged, redoButton, &QWidget::setEnabled);
    undoButton->setEnabled(false);
    redoButton->setEnabled(false);

    for (const QKeySequence& k : {QKeySequence(QKeySequence::ZoomIn), QKeySequence("Ctrl+="), QKeySequence("Ctrl++")})
        connect(new QShortcut(k, this), &QShortcut::activated, this, [this] { zoomBy(1.25); });
    connect(new QShortcut(QKeySequence(QKeySequence::ZoomOut), this), &QShortcut::activated, this,
            [this] { zoomBy(0.8); });

    connect(openPicture, &QPushButton::clicked, this, [this] { choosePicture(); });
    connect(opacitySlider_, &QSlider::valueChanged, this, [this](int v) { setOpacity(v); });
    connect(fitButton, &QPushButton::clicked, this, &TraceWindow::fit);
    connect(freehandBox_, &QCheckBox::toggled, this, [this](bool on) { freehand_ = on; });
    connect(openTracingButton, &QPushButton::clicked, this, [this] { chooseOpenTracing(); });
    connect(saveTracingButton, &QPushButton::clicked, this, [this] { chooseSaveTracing(); });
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
    return true;
}

void TraceWindow::choosePicture() {
    const QString path = QFileDialog::getOpenFileName(this, "Open picture", QString(),
                                                      "Pictures (*.png *.jpg *.jpeg *.bmp)");
    if (!path.isEmpty()) openPicture(path);
}

void TraceWindow::chooseOpenTracing() {
    const QString path = QFileDialog::getOpenFileName(this, "Open tracing", QString(), "Tracings (*.json);;All files (*)");
    if (!path.isEmpty()) openTracing(path);
}

void TraceWindow::chooseSaveTracing() {
    const QString path = QFileDialog::getSaveFileName(this, "Save tracing", "tracing.json", "Tracings (*.json)");
    if (!path.isEmpty()) saveTracing(path);
}

}  // namespace cw
