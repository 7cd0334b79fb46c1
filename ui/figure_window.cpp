#include "ui/figure_window.h"

#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace cw {
namespace {

class Canvas : public QWidget {
public:
    explicit Canvas(FigureWindow* owner) : QWidget(owner), owner_(owner) {
        setMinimumSize(200, 200);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        owner_->render(painter, QRectF(rect()));
    }

private:
    FigureWindow* owner_;
};

}  // namespace

FigureWindow::FigureWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Figure");
    resize(620, 660);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    status_ = new QLabel(this);
    saveButton_ = new QPushButton("&Save as...", this);
    row->addWidget(status_, 1);
    row->addWidget(saveButton_);
    layout->addLayout(row);
    canvas_ = new Canvas(this);
    layout->addWidget(canvas_, 1);
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveAs(); });
    drawing_ = drawing::layout({});
}

FigureWindow::~FigureWindow() {
    if (worker_.joinable()) worker_.join();
}

void FigureWindow::setFigure(std::vector<int> terms, std::vector<int> reversedLabels, std::vector<int> movedTerms) {
    Job job{std::move(terms), std::move(reversedLabels), std::move(movedTerms)};
    if (running_) {
        havePending_ = true;
        pending_ = std::move(job);
        return;
    }
    startLayout(std::move(job));
}

void FigureWindow::startLayout(Job job) {
    const std::uint64_t ticket = ++ticket_;
    job_ = std::move(job);
    if (static_cast<int>(job_.terms.size()) <= 2 * kSyncCrossings) {
        takeLayout(ticket, drawing::layout(job_.terms));
        return;
    }
    if (worker_.joinable()) worker_.join();
    running_ = true;
    status_->setText("Drawing...");
    QPointer<FigureWindow> self(this);
    worker_ = std::thread([self, ticket, terms = job_.terms] {
        drawing::Drawing d = drawing::layout(terms);
        // The window joins this thread before it goes, so it is still there.
        QMetaObject::invokeMethod(self.data(), [self, ticket, d = std::move(d)] {
            if (self) self->takeLayout(ticket, d);
        }, Qt::QueuedConnection);
    });
}

void FigureWindow::takeLayout(std::uint64_t ticket, const drawing::Drawing& d) {
    if (ticket != ticket_) return;
    running_ = false;
    drawing_ = d;
    shown_ = job_;
    // Only positions that are in the sequence drawn.
    std::erase_if(shown_.moved, [&](int p) { return p < 0 || p >= static_cast<int>(shown_.terms.size()); });
    QString status;
    if (!d.ok)
        status = QString::fromStdString("Cannot draw this sequence: " + d.error);
    else if (d.plainLoop)
        status = "No crossings: a plain loop";
    else
        status = QString("%1 crossings").arg(d.crossings.size());
    if (d.ok && !d.plainLoop && !shown_.moved.empty())
        status += QString("; highlighted: the %1 terms the last Move 3 pass moved").arg(shown_.moved.size());
    status_->setText(status);
    saveButton_->setEnabled(d.ok);
    canvas_->update();
    if (havePending_) {
        havePending_ = false;
        startLayout(std::move(pending_));
        return;
    }
    emit drawn();
}

double FigureWindow::scaleFor(const QRectF& target) const {
    const drawing::Drawing& d = drawing_;
    const double margin = 28;
    const double w = std::max(d.maxX - d.minX, 1e-9), h = std::max(d.maxY - d.minY, 1e-9);
    return std::max(1e-9, std::min((target.width() - 2 * margin) / w, (target.height() - 2 * margin) / h));
}

QPointF FigureWindow::mapPoint(drawing::Point p, const QRectF& target) const {
    const drawing::Drawing& d = drawing_;
    const double scale = scaleFor(target);
    const double w = d.maxX - d.minX, h = d.maxY - d.minY;
    const double ox = target.left() + (target.width() - w * scale) / 2;
    const double oy = target.top() + (target.height() - h * scale) / 2;
    return {ox + (p.x - d.minX) * scale, oy + (d.maxY - p.y) * scale};
}

// The drawing's unit is about the distance between neighbouring points along
// a strand, so sizes follow it.
double FigureWindow::penWidth(const QRectF& target) const { return std::clamp(scaleFor(target) * 0.08, 1.5, 3.0); }

double FigureWindow::gapHalfPixels(const drawing::Gap& gap, const QRectF& target) const {
    const double pen = penWidth(target);
    return std::clamp(gap.halfLength * scaleFor(target), 2.5 * pen, 3.5 * pen);
}

void FigureWindow::render(QPainter& painter, const QRectF& target) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(target, Qt::white);
    const drawing::Drawing& d = drawing_;
    if (!d.ok || d.pieces.empty()) {
        painter.restore();
        return;
    }
    const double scale = scaleFor(target);
    auto map = [&](drawing::Point p) { return mapPoint(p, target); };
    auto pathOf = [&](const drawing::Piece& piece) {
        QPainterPath path(map(piece.points.front()));
        for (size_t k = 1; k < piece.points.size(); ++k) path.lineTo(map(piece.points[k]));
        return path;
    };
    const double pen = penWidth(target);
    QPen stringPen(Qt::black, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(stringPen);
    painter.setBrush(Qt::NoBrush);
    for (const drawing::Piece& piece : d.pieces) painter.drawPath(pathOf(piece));

    // Gaps: white out the under strand, then draw the over strand again there.
    const int m = static_cast<int>(shown_.terms.size());
    for (const drawing::Gap& g : d.gaps) {
        const QPointF c = map(g.centre);
        const double half = gapHalfPixels(g, target);
        const QPointF along(g.direction.x * half, -g.direction.y * half);
        painter.setPen(QPen(Qt::white, pen * 3.2, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(c - along, c + along);
        int over = -1;
        for (int i = 0; i < m; ++i)
            if (shown_.terms[i] == g.label) over = i;
        if (over < 0) continue;
        painter.save();
        QPainterPath clip;
        clip.addEllipse(c, half * 1.3, half * 1.3);
        painter.setClipPath(clip);
        painter.setPen(stringPen);
        // Only the halves of the two pieces that meet here over: a piece may
        // come back to the same crossing as its under strand.
        auto halfOf = [&](const drawing::Piece& piece, bool front) {
            const auto& pts = piece.points;
            const size_t k = pts.size() / 2 + 1;
            drawing::Piece part;
            if (front) part.points.assign(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(k));
            else part.points.assign(pts.end() - static_cast<std::ptrdiff_t>(k), pts.end());
            return pathOf(part);
        };
        painter.drawPath(halfOf(d.pieces[over], true));
        painter.drawPath(halfOf(d.pieces[(over - 1 + m) % m], false));
        painter.restore();
    }

    // Terms the last Move 3 pass moved: a broad band along the strand through
    // the crossing, left open over the cut of an under strand.
    if (static_cast<int>(d.pieces.size()) == m) {
        const QColor band(0, 170, 90, 110);
        for (int i : shown_.moved) {
            const drawing::Crossing* crossing = nullptr;
            for (const drawing::Crossing& c : d.crossings)
                if (c.label == std::abs(shown_.terms[i])) crossing = &c;
            if (!crossing) continue;
            const QPointF c = map(crossing->at);
            const double reach = 7 * pen + 10;
            QPainterPath clip;
            clip.setFillRule(Qt::OddEvenFill);
            clip.addEllipse(c, reach, reach);
            if (shown_.terms[i] < 0) {
                for (const drawing::Gap& g : d.gaps)
                    if (g.label == crossing->label) {
                        const double hole = gapHalfPixels(g, target);
                        clip.addEllipse(c, hole, hole);
                    }
            }
            painter.save();
            painter.setClipPath(clip);
            painter.setPen(QPen(band, pen * 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(pathOf(d.pieces[i]));
            painter.drawPath(pathOf(d.pieces[(i - 1 + m) % m]));
            painter.restore();
        }
    }

    // Reversed crossings: a ring round them.
    painter.setPen(QPen(QColor(230, 120, 0), pen));
    for (const drawing::Crossing& c : d.crossings)
        if (std::find(shown_.reversed.begin(), shown_.reversed.end(), c.label) != shown_.reversed.end())
            painter.drawEllipse(map(c.at), 4 * pen + 4, 4 * pen + 4);

    // The direction of travel: an arrow half way along the first piece.
    if (!d.pieces.empty() && d.pieces[0].points.size() >= 2) {
        const auto& pts = d.pieces[0].points;
        const size_t k = std::max<size_t>(1, pts.size() / 2);
        const QPointF a = map(pts[k - 1]), b = map(pts[k]);
        QPointF dir = b - a;
        const double len = std::hypot(dir.x(), dir.y());
        if (len > 0) {
            dir /= len;
            const QPointF normal(-dir.y(), dir.x());
            const double s = 5 * pen + 4;
            QPolygonF head({b + dir * s, b - dir * s * 0.4 + normal * s * 0.7, b - dir * s * 0.4 - normal * s * 0.7});
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 90, 200));
            painter.drawPolygon(head);
            painter.setBrush(Qt::NoBrush);
        }
    }

    // The user's own numbers.
    QFont font = painter.font();
    font.setPointSizeF(std::clamp(scale * 0.3, 7.0, 11.0));
    painter.setFont(font);
    painter.setPen(QColor(180, 0, 0));
    for (const drawing::Crossing& c : d.crossings) {
        // At least a label's height from the crossing, in its free sector.
        const QPointF centre = map(c.at);
        QPointF at = map(c.labelAt);
        const QPointF off = at - centre;
        const double dist = std::hypot(off.x(), off.y());
        const double least = QFontMetricsF(font).height() * 1.2;
        if (dist > 0 && dist < least) at = centre + off * (least / dist);
        painter.drawText(QRectF(at.x() - 20, at.y() - 10, 40, 20), Qt::AlignCenter, QString::number(c.label));
    }
    painter.restore();
}

bool FigureWindow::saveSvg(const QString& path) const {
    if (!drawing_.ok) return false;
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(800, 800));
    svg.setViewBox(QRect(0, 0, 800, 800));
    svg.setTitle("Figure");
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    render(painter, QRectF(0, 0, 800, 800));
    return painter.end();
}

bool FigureWindow::savePng(const QString& path, int width, int height) const {
    if (!drawing_.ok) return false;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    render(painter, QRectF(0, 0, width, height));
    painter.end();
    return image.save(path, "PNG");
}

void FigureWindow::saveAs() {
    QString selected;
    const QString path = QFileDialog::getSaveFileName(this, "Save the figure", "figure.svg",
                                                      "SVG drawing (*.svg);;PNG image (*.png)", &selected);
    if (path.isEmpty()) return;
    const bool png = path.endsWith(".png", Qt::CaseInsensitive) ||
                     (!path.endsWith(".svg", Qt::CaseInsensitive) && selected.contains("PNG"));
    const bool ok = png ? savePng(path) : saveSvg(path);
    status_->setText(ok ? "Saved " + path : "Could not save " + path);
}

}  // namespace cw
