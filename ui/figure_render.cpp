// Painting a figure's drawing into a painter, and its picture as SVG, PNG or
// PDF bytes and files: see figure_render.h.
#include "ui/figure_render.h"

#include "ui/safe_save.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPolygonF>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cw::figure {
namespace {

// Blank space in pixels kept on each side of the picture; fitScale subtracts twice this from each
// side of the target.
constexpr double kMargin = 10;  // pixels round the picture

// Rotates p counterclockwise about the origin by the angle whose cosine is c and sine is s.
// Callers pass c and s precomputed so the trigonometry runs once per angle, not once per point.
drawing::Point turn(drawing::Point p, double c, double s) { return {c * p.x - s * p.y, s * p.x + c * p.y}; }

// The drawing turned by `angle` about the origin, its box recomputed.
drawing::Drawing turned(const drawing::Drawing& d, double angle) {
    // Every piece point, gap centre and direction, crossing point and label anchor is turned. The
    // box is then rebuilt from the piece points only. With no pieces the box is left as copied.
    drawing::Drawing t = d;
    const double c = std::cos(angle), s = std::sin(angle);
    for (drawing::Piece& piece : t.pieces)
        for (drawing::Point& p : piece.points) p = turn(p, c, s);
    for (drawing::Gap& g : t.gaps) {
        g.centre = turn(g.centre, c, s);
        g.direction = turn(g.direction, c, s);
    }
    for (drawing::Crossing& x : t.crossings) {
        x.at = turn(x.at, c, s);
        x.labelAt = turn(x.labelAt, c, s);
    }
    if (!t.pieces.empty()) {
        // The infinite start values let the first point set all four bounds.
        t.minX = t.minY = std::numeric_limits<double>::infinity();
        t.maxX = t.maxY = -std::numeric_limits<double>::infinity();
        for (const drawing::Piece& piece : t.pieces)
            for (drawing::Point p : piece.points) {
                t.minX = std::min(t.minX, p.x);
                t.maxX = std::max(t.maxX, p.x);
                t.minY = std::min(t.minY, p.y);
                t.maxY = std::max(t.maxY, p.y);
            }
    }
    return t;
}

// The convex hull of the drawing's points (monotone chain).
std::vector<drawing::Point> hullOf(const drawing::Drawing& d) {
    // Only the box of the turned points matters to fitFor, and the hull has the same box at every
    // angle with fewer points to turn. Sorting by x then y and dropping exact repeats is what the
    // two monotone chains need.
    std::vector<drawing::Point> pts;
    for (const drawing::Piece& piece : d.pieces) pts.insert(pts.end(), piece.points.begin(), piece.points.end());
    std::sort(pts.begin(), pts.end(), [](auto a, auto b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    // Fewer than three distinct points are returned as they are, with no hull built.
    if (pts.size() < 3) return pts;
    auto crossZ = [](drawing::Point o, drawing::Point a, drawing::Point b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Each point enters each chain at most once, so twice the point count is always enough room.
    std::vector<drawing::Point> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && crossZ(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // t = k + 1 stops the upper chain from popping back into the finished lower chain.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && crossZ(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    // The last point pushed repeats the first one and is cut off.
    hull.resize(k - 1);
    return hull;
}

// Pixels per drawing unit that fit a w × h box inside `size` less the margins: the smaller of the
// two ratios. For example, w 10, h 5 and size 220 × 120 give min(200/10, 100/5) = 20. A zero
// extent is floored so it is not divided by, and the result is floored so that a target smaller
// than its margins never yields zero or a negative scale.
double fitScale(double w, double h, QSizeF size) {
    const double room = 2 * kMargin;
    return std::max(1e-9, std::min((size.width() - room) / std::max(w, 1e-9), (size.height() - room) / std::max(h, 1e-9)));
}

// Rounds to whole pixels and never goes below 1, since a pixel size must be positive.
QFont labelFont(double pixels) {
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    return font;
}

}  // namespace

// Matches without regard to case and takes the suffix without its dot, so ".svg" gives nothing.
std::optional<Format> formatForSuffix(const QString& suffix) {
    const QString s = suffix.toLower();
    if (s == "svg") return Format::Svg;
    if (s == "png") return Format::Png;
    if (s == "pdf") return Format::Pdf;
    return std::nullopt;
}

QString suffixFor(Format format) {
    switch (format) {
        case Format::Svg: return "svg";
        case Format::Png: return "png";
        case Format::Pdf: return "pdf";
    }
    // Reached only for a value outside the three enumerators.
    return "svg";
}

Scene::Scene(drawing::Drawing drawing, std::vector<int> terms, std::vector<int> reversed, std::vector<int> moved)
    : drawing_(std::move(drawing)), terms_(std::move(terms)), reversed_(std::move(reversed)), moved_(std::move(moved)) {
    // Only positions that are in the sequence drawn.
    std::erase_if(moved_, [&](int p) { return p < 0 || p >= static_cast<int>(terms_.size()); });
}

// Builds and caches the fit for this size if it is not already cached.
double Scene::angleFor(QSizeF size) const { return fitFor(size).angle; }

// The pen is 0.08 of the pixels per unit, clamped to 1.5–3, times the square root of the zoom. A
// zoom below 1 counts as 1. Example: scale 25 at zoom 4 gives 2 × 2 = 4 pixels.
double Scene::penFor(double scale, double zoom) const {
    // The drawing's unit is about the distance between neighbouring points
    // along a strand, so sizes follow it; zoomed in, the pen grows slower
    // than the picture.
    return std::clamp(scale * 0.08, 1.5, 3.0) * std::sqrt(std::max(zoom, 1.0));
}

// A single Fit is cached, keyed by the exact size; any other size rebuilds and replaces it. An
// unpaintable drawing gets angle 0, scale 1 and no labels.
const Scene::Fit& Scene::fitFor(QSizeF size) const {
    if (fit_ && fit_->size == size) return *fit_;
    Fit fit;
    fit.size = size;
    if (!paintable()) {
        fit.turned = drawing_;
        fit_ = std::move(fit);
        return *fit_;
    }
    // The turn that lets the picture fill the target best; none unless
    // turning gains something worth it.
    const std::vector<drawing::Point> hull = hullOf(drawing_);
    // The scale the hull reaches when turned by `angle`. In a square target, a turn that leaves
    // the long axis upright loses 0.1%, so a tie goes to the horizontal one.
    auto scaleAt = [&](double angle) {
        const double c = std::cos(angle), s = std::sin(angle);
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (drawing::Point p : hull) {
            const drawing::Point q = turn(p, c, s);
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        // A square target: the long axis across.
        const bool across = x1 - x0 >= y1 - y0;
        return fitScale(x1 - x0, y1 - y0, size) * (size.width() == size.height() && !across ? 0.999 : 1.0);
    };
    // Tries every half degree over a half turn only, because a half turn gives the same box. A
    // later angle replaces the best only when it is better by more than a relative 1e-9, so the
    // smallest of equal angles wins.
    double best = 0, bestScale = scaleAt(0);
    for (int k = 1; k < 360; ++k) {
        const double a = std::numbers::pi * k / 360;
        const double s = scaleAt(a);
        if (s > bestScale * (1 + 1e-9)) {
            bestScale = s;
            best = a;
        }
    }
    // The figure stays unturned unless a turn gains more than 2% of scale.
    if (scaleAt(0) >= bestScale * 0.98) best = 0;
    fit.angle = best;
    fit.turned = best == 0 ? drawing_ : turned(drawing_, best);
    const drawing::Drawing& d = fit.turned;

    // Label sizes follow the picture's scale; the scale leaves room for the
    // labels that stick out of the strands' box.
    double scale = fitScale(d.maxX - d.minX, d.maxY - d.minY, size);
    // The text size is set once from the strands-only scale and does not shrink in the rounds
    // below.
    const double textPixels = std::clamp(0.6 * scale, 9.0, 30.0);
    // Each label's width is measured once at 100 pixels and kept per pixel of font size. For
    // example, "12" at 120 pixels gives 1.2, so at 15-pixel text its box is 1.2 × 15 + 3 = 21
    // pixels wide before it is divided into drawing units.
    QFontMetricsF metrics(labelFont(100));
    std::vector<double> widths;  // text advance per pixel of font size
    for (const drawing::Crossing& c : d.crossings)
        widths.push_back(metrics.horizontalAdvance(QString::number(c.label)) / 100);
    // Each round places the labels at the current scale and widens the box to hold them, then
    // refits. It stops once the new scale is within 3% of the one used. After four rounds the last
    // placement is kept as it is.
    for (int round = 0; round < 4; ++round) {
        const double pen = penFor(scale, 1);
        drawing::LabelOptions options;
        // The clearance keeps labels half a pen plus 1.5 pixels off the strands. The spacing keeps
        // 1.5 pixels between labels. Both are converted to drawing units.
        options.clearance = (pen / 2 + 1.5) / scale;
        options.spacing = 1.5 / scale;
        options.reach = 4;
        for (size_t k = 0; k < d.crossings.size(); ++k) {
            options.sizes.push_back({(widths[k] * textPixels + 3) / scale, (0.8 * textPixels + 2) / scale});
            const bool ring = std::find(reversed_.begin(), reversed_.end(), d.crossings[k].label) != reversed_.end();
            // A reversed crossing's label keeps clear of the ring that paint draws at radius 4 ×
            // pen + 4, plus one pen more.
            options.minDistances.push_back(ring ? (4 * pen + 4 + pen) / scale : 0.0);
        }
        // The arrow head.
        if (!d.pieces.empty() && d.pieces[0].points.size() >= 2) {
            const auto& pts = d.pieces[0].points;
            const drawing::Point b = pts[std::max<size_t>(1, pts.size() / 2)];
            const double r = (5 * pen + 4) / scale;
            options.obstacles.push_back({b.x - r, b.y - r, b.x + r, b.y + r});
        }
        fit.placed = drawing::placeLabels(d, options);
        double x0 = d.minX, x1 = d.maxX, y0 = d.minY, y1 = d.maxY;
        for (const drawing::PlacedLabel& l : fit.placed) {
            x0 = std::min(x0, l.box.x0);
            x1 = std::max(x1, l.box.x1);
            y0 = std::min(y0, l.box.y0);
            y1 = std::max(y1, l.box.y1);
        }
        const double whole = fitScale(x1 - x0, y1 - y0, size);
        // The label-widened box is stored as the turned drawing's box, so toTarget centres the
        // strands and labels together.
        fit.turned.minX = x0;
        fit.turned.maxX = x1;
        fit.turned.minY = y0;
        fit.turned.maxY = y1;
        fit.scale = whole;
        if (whole >= scale * 0.97) break;
        scale = whole;  // labels out at the edge: place them again at the smaller scale
    }
    // The full text height at zoom 1; labels() scales it by each label's shrink and by the zoom.
    fit.labelPixels = textPixels;
    fit_ = std::move(fit);
    return *fit_;
}

// `p` must already be turned. The fitted box is centred in the target, and y is flipped through
// maxY because drawing y points up. The result is then zoomed about the target's centre and
// shifted by the pan. Example: target 200 × 200, box 0–10 and scale 18 give ox = 10, so the point
// (0, 10) lands at (10, 10), and at zoom 2 at (−80, −80).
QPointF Scene::toTarget(drawing::Point p, const Fit& fit, const QRectF& target, const View& view) const {
    const drawing::Drawing& d = fit.turned;
    const double s = fit.scale;
    const double ox = target.left() + (target.width() - (d.maxX - d.minX) * s) / 2;
    const double oy = target.top() + (target.height() - (d.maxY - d.minY) * s) / 2;
    const QPointF base(ox + (p.x - d.minX) * s, oy + (d.maxY - p.y) * s);
    return target.center() + (base - target.center()) * view.zoom + view.pan;
}

double Scene::scaleFor(const QRectF& target, const View& view) const { return fitFor(target.size()).scale * view.zoom; }

// Callers give coordinates as laid out, so the point is turned by the fit's angle before it is
// mapped.
QPointF Scene::map(drawing::Point p, const QRectF& target, const View& view) const {
    const Fit& fit = fitFor(target.size());
    return toTarget(turn(p, std::cos(fit.angle), std::sin(fit.angle)), fit, target, view);
}

double Scene::penWidth(const QRectF& target, const View& view) const {
    return penFor(fitFor(target.size()).scale, view.zoom);
}

double Scene::gapHalfPixels(const drawing::Gap& gap, const QRectF& target, const View& view) const {
    const double pen = penWidth(target, view);
    // Uses the same clamp to 2.5–3.5 pens as the white cut that paint draws.
    return std::clamp(gap.halfLength * scaleFor(target, view), 2.5 * pen, 3.5 * pen);
}

std::vector<LabelBox> Scene::labels(const QRectF& target, const View& view) const {
    const Fit& fit = fitFor(target.size());
    std::vector<LabelBox> out;
    const double s = fit.scale * view.zoom;
    // placed[k] is taken to belong to crossings[k]. Bounding k by both lists keeps a shorter list
    // from being read past its end.
    for (size_t k = 0; k < fit.placed.size() && k < fit.turned.crossings.size(); ++k) {
        const drawing::PlacedLabel& l = fit.placed[k];
        const QPointF c = toTarget(l.centre, fit, target, view);
        const double w = l.box.width() * s, h = l.box.height() * s;
        out.push_back({fit.turned.crossings[k].label, QRectF(c.x() - w / 2, c.y() - h / 2, w, h),
                       fit.labelPixels * l.shrink * view.zoom, l.clear});
    }
    return out;
}

// The layers are strands, gap cuts with over strands redrawn, bands, rings, arrow and labels, each
// painted over the one before. save and restore leave the caller's painter unchanged, even when
// only the white background is painted.
void Scene::paint(QPainter& painter, const QRectF& target, const View& view) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(target, Qt::white);
    if (!paintable()) {
        painter.restore();
        return;
    }
    painter.setClipRect(target);
    const Fit& fit = fitFor(target.size());
    const drawing::Drawing& d = fit.turned;
    auto map = [&](drawing::Point p) { return toTarget(p, fit, target, view); };
    auto pathOf = [&](const std::vector<drawing::Point>& pts) {
        QPainterPath path(map(pts.front()));
        for (size_t k = 1; k < pts.size(); ++k) path.lineTo(map(pts[k]));
        return path;
    };
    const double pen = penWidth(target, view);
    const double scale = scaleFor(target, view);
    const QPen stringPen(Qt::black, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(stringPen);
    painter.setBrush(Qt::NoBrush);
    for (const drawing::Piece& piece : d.pieces) painter.drawPath(pathOf(piece.points));

    // Gaps: white out the under strand, then draw the over strand again there.
    const int m = static_cast<int>(terms_.size());
    // Piece i is taken to run from term i's crossing to the next term's crossing. That holds only
    // when there is one piece per term, so the redraws below that rely on it are skipped
    // otherwise.
    const bool matched = static_cast<int>(d.pieces.size()) == m;
    for (const drawing::Gap& g : d.gaps) {
        const QPointF c = map(g.centre);
        const double half = std::clamp(g.halfLength * scale, 2.5 * pen, 3.5 * pen);
        const QPointF along(g.direction.x * half, -g.direction.y * half);
        // The white line is 3.2 pens wide with flat ends. It wipes both strands across the
        // crossing, which is why the over strand is drawn again below.
        painter.setPen(QPen(Qt::white, pen * 3.2, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(c - along, c + along);
        // The last position whose term equals the gap's label, sign included. Without one the cut
        // stays white.
        int over = -1;
        for (int i = 0; i < m; ++i)
            if (terms_[static_cast<size_t>(i)] == g.label) over = i;
        if (over < 0 || !matched) continue;
        painter.save();
        QPainterPath clip;
        // The redraw is clipped to a disc 1.3 times the half gap, so only the crossing's
        // neighbourhood is touched.
        clip.addEllipse(c, half * 1.3, half * 1.3);
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.setPen(stringPen);
        // Only the halves of the two pieces that meet here over: a piece may
        // come back to the same crossing as its under strand.
        auto halfOf = [&](const drawing::Piece& piece, bool front) {
            // Takes n/2 + 1 points from the front or the back. For 5 points that is 0–2 or 2–4, so
            // the two halves share the middle point.
            const auto& pts = piece.points;
            const size_t k = pts.size() / 2 + 1;
            if (front) return pathOf(std::vector<drawing::Point>(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(k)));
            return pathOf(std::vector<drawing::Point>(pts.end() - static_cast<std::ptrdiff_t>(k), pts.end()));
        };
        painter.drawPath(halfOf(d.pieces[static_cast<size_t>(over)], true));
        // The piece ending at this crossing is the one before; for over = 0 it wraps to m − 1.
        painter.drawPath(halfOf(d.pieces[static_cast<size_t>((over - 1 + m) % m)], false));
        painter.restore();
    }

    // Terms the last Move 3 pass moved: a broad band along the strand through
    // the crossing, left open over the cut of an under strand.
    if (matched) {
        const QColor band(0, 170, 90, 110);
        for (int i : moved_) {
            const drawing::Crossing* crossing = nullptr;
            for (const drawing::Crossing& c : d.crossings)
                if (c.label == std::abs(terms_[static_cast<size_t>(i)])) crossing = &c;
            if (!crossing) continue;
            const QPointF c = map(crossing->at);
            const double reach = 7 * pen + 10;
            QPainterPath clip;
            // With odd-even filling, each extra circle cut from the disc becomes a hole. A
            // negative term thus leaves its cut unbanded, while the band still covers the rest of
            // the disc of radius 7 × pen + 10.
            clip.setFillRule(Qt::OddEvenFill);
            clip.addEllipse(c, reach, reach);
            if (terms_[static_cast<size_t>(i)] < 0) {
                for (const drawing::Gap& g : d.gaps)
                    if (g.label == crossing->label) {
                        const double hole = std::clamp(g.halfLength * scale, 2.5 * pen, 3.5 * pen);
                        clip.addEllipse(c, hole, hole);
                    }
            }
            painter.save();
            painter.setClipPath(clip, Qt::IntersectClip);
            painter.setPen(QPen(band, pen * 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(pathOf(d.pieces[static_cast<size_t>(i)].points));
            painter.drawPath(pathOf(d.pieces[static_cast<size_t>((i - 1 + m) % m)].points));
            painter.restore();
        }
    }

    // Reversed crossings: a ring round them.
    painter.setPen(QPen(QColor(230, 120, 0), pen));
    painter.setBrush(Qt::NoBrush);
    for (const drawing::Crossing& c : d.crossings)
        if (std::find(reversed_.begin(), reversed_.end(), c.label) != reversed_.end())
            painter.drawEllipse(map(c.at), 4 * pen + 4, 4 * pen + 4);

    // The direction of travel: an arrow half way along the first piece.
    if (d.pieces[0].points.size() >= 2) {
        const auto& pts = d.pieces[0].points;
        const size_t k = std::max<size_t>(1, pts.size() / 2);
        const QPointF a = map(pts[k - 1]), b = map(pts[k]);
        QPointF dir = b - a;
        const double len = std::hypot(dir.x(), dir.y());
        if (len > 0) {
            dir /= len;
            const QPointF normal(-dir.y(), dir.x());
            const double s = 5 * pen + 4;
            const QPolygonF head({b + dir * s, b - dir * s * 0.4 + normal * s * 0.7, b - dir * s * 0.4 - normal * s * 0.7});
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 90, 200));
            painter.drawPolygon(head);
            painter.setBrush(Qt::NoBrush);
        }
    }

    // The user's own numbers, each in the box placed for it.
    painter.setPen(QColor(180, 0, 0));
    for (const LabelBox& l : labels(target, view)) {
        // Boxes wholly outside the target, as after zooming or panning, are skipped. TextDontClip
        // lets text wider than its box still show.
        if (!l.rect.intersects(target)) continue;
        painter.setFont(labelFont(l.pixelSize));
        painter.drawText(l.rect, Qt::AlignCenter | Qt::TextDontClip, QString::number(l.label));
    }
    painter.restore();
}

// Everything is painted into an in-memory buffer. For SVG the view box equals the size, so one
// pixel is one user unit. PNG paints on white ARGB32. For PDF, resolution 72 makes one device unit
// one point on a page of exactly `size` points with no margins.
std::optional<QByteArray> pictureBytes(const Scene& scene, Format format, QSize size, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!scene.paintable()) return fail("there is no picture to save");
    // For example, 10 × 800 fails with "the size must be between 16 and 20000 pixels, not 10 x
    // 800".
    if (size.width() < 16 || size.height() < 16 || size.width() > 20000 || size.height() > 20000)
        return fail(QString("the size must be between 16 and 20000 pixels, not %1 x %2").arg(size.width()).arg(size.height()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return fail("cannot make the picture: " + buffer.errorString());
    const QRectF target(0, 0, size.width(), size.height());
    bool ok = false;
    switch (format) {
        case Format::Svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(size);
            svg.setViewBox(QRect(QPoint(0, 0), size));
            svg.setTitle("Figure");
            QPainter painter;
            if (painter.begin(&svg)) {
                scene.paint(painter, target);
                ok = painter.end();
            }
            break;
        }
        case Format::Png: {
            QImage image(size, QImage::Format_ARGB32);
            // A null image means the pixels could not be allocated.
            if (image.isNull()) return fail("not enough memory for a picture of that size");
            image.fill(Qt::white);
            QPainter painter(&image);
            scene.paint(painter, target);
            painter.end();
            ok = image.save(&buffer, "PNG");
            break;
        }
        case Format::Pdf: {
            QPdfWriter pdf(&buffer);
            pdf.setResolution(72);
            pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(size), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
            pdf.setTitle("Figure");
            pdf.setCreator("Cradlewise");
            QPainter painter;
            if (painter.begin(&pdf)) {
                scene.paint(painter, QRectF(0, 0, pdf.width(), pdf.height()));
                ok = painter.end();
            }
            break;
        }
    }
    buffer.close();
    // A painter that did not finish or an empty result both fail, for example with "could not make
    // the PNG picture".
    if (!ok || bytes.isEmpty()) return fail(QString("could not make the %1 picture").arg(suffixFor(format).toUpper()));
    return bytes;
}

bool writeFile(const Scene& scene, const QString& path, Format format, QSize size, QString* error) {
    // A failure from pictureBytes passes its message through unchanged; only a failed save wraps
    // its reason with the path.
    const std::optional<QByteArray> bytes = pictureBytes(scene, format, size, error);
    if (!bytes) return false;
    QString reason;
    if (!saveFile(path, *bytes, &reason)) {
        if (error) *error = QString("cannot write \"%1\": %2").arg(path, reason);
        return false;
    }
    return true;
}

}  // namespace cw::figure
