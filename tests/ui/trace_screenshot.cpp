// Takes the picture of the Trace window in docs/: a sample figure drawn by
// the drawing module as the backdrop, traced over, with two crossings still
// to be chosen. Run under a virtual X server:
//
//   xvfb-run -a cradlewise_trace_screenshot docs/trace.png
#include "drawing/drawing.h"
#include "tests/drawing/figures.h"
#include "tracing/geometry.h"
#include "ui/catalogue.h"
#include "ui/trace_window.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// kSample indexes the catalogue entry to draw, kSize is the square picture's side in pixels and
// kMargin the blank border on every side.
constexpr int kSample = 2;
constexpr int kSize = 640;
constexpr double kMargin = 40;

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: cradlewise_trace_screenshot OUTPUT.png\n");
        return 2;
    }
    const std::vector<int> terms = cw::drawing::testing::parseTerms(cw::kSampleCatalogue[kSample].sequence);
    const cw::drawing::Drawing d = cw::drawing::layout(terms);
    if (!d.ok) {
        std::fprintf(stderr, "cannot draw the sample: %s\n", d.error.c_str());
        return 1;
    }
    // The larger span of the figure fills the picture minus both margins, so the figure keeps its
    // proportions; a 560 px inner area over a span of 7 gives 80 px per unit.
    const double scale = (kSize - 2 * kMargin) / std::max(d.maxX - d.minX, d.maxY - d.minY);
    // y is flipped (maxY - p.y) because image rows grow downward while the drawing's y grows
    // upward.
    auto px = [&](cw::drawing::Point p) { return QPointF(kMargin + (p.x - d.minX) * scale, kMargin + (d.maxY - p.y) * scale); };

    // The backdrop: the figure on paper, a gap in the under strand.
    QImage picture(kSize, kSize, QImage::Format_RGB32);
    picture.fill(QColor(246, 240, 226));
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // Piece k runs from the crossing of term k to that of term k+1, wrapping at the end, which
        // is why the hole tests below read terms[k] and terms[(k + 1) % m].
        const size_t m = d.pieces.size();
        for (size_t k = 0; k < m; ++k) {
            const auto& pts = d.pieces[k].points;
            QPainterPath path(px(pts.front()));
            for (size_t p = 1; p < pts.size(); ++p) path.lineTo(px(pts[p]));
            QPainterPath clip;
            clip.addRect(picture.rect());
            QPainterPath holes;
            // A negative term is the under strand, so a 9 px circle is cut from the clip there,
            // leaving the gap in the stroke.
            if (terms[k] < 0) holes.addEllipse(px(pts.front()), 9, 9);
            if (terms[(k + 1) % m] < 0) holes.addEllipse(px(pts.back()), 9, 9);
            painter.setClipPath(clip.subtracted(holes));
            painter.setPen(QPen(QColor(90, 60, 40), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(path);
        }
    }
    // The temporary directory is removed when it goes out of scope at the end of main, after the
    // window has used both files.
    QTemporaryDir dir;
    const QString picturePath = dir.filePath("figure.png");
    if (!picture.save(picturePath)) return 1;

    // The tracing: a few points along each piece, and at each crossing a
    // short straight segment through it.
    cw::TraceWindow::State state;
    state.closed = true;
    std::vector<int> segmentOfTerm(d.pieces.size());
    const size_t m = d.pieces.size();
    for (size_t k = 0; k < m; ++k) {
        const auto& pts = d.pieces[k].points;
        const auto& before = d.pieces[(k + m - 1) % m].points;
        // The crossing's direction comes from the previous piece's second-to-last point to the
        // crossing, so the short segment follows the strand that arrives there.
        const QPointF c = px(pts.front()), from = px(before[before.size() - 2]);
        const QPointF dir = (c - from) / std::hypot(c.x() - from.x(), c.y() - from.y());
        // The index of the segment's first point is kept so the crossings can be paired by label
        // below.
        segmentOfTerm[k] = static_cast<int>(state.points.size());
        state.points.push_back({c.x() - 13 * dir.x(), c.y() - 13 * dir.y()});
        state.points.push_back({c.x() + 13 * dir.x(), c.y() + 13 * dir.y()});
        std::vector<cw::tracing::Vec> inner;
        for (size_t p = 0; p < pts.size(); ++p) inner.push_back({px(pts[p]).x(), px(pts[p]).y()});
        inner = cw::tracing::thin(inner, 2.5);
        // Thinned points within 26 px of either crossing are dropped, and so are the first and
        // last, so they do not crowd the 26 px crossing segments.
        for (size_t p = 1; p + 1 < inner.size(); ++p)
            if (std::hypot(inner[p].x - c.x(), inner[p].y - c.y()) > 26 &&
                std::hypot(inner[p].x - px(pts.back()).x(), inner[p].y - px(pts.back()).y()) > 26)
                state.points.push_back(inner[p]);
    }
    std::map<int, int> over, under;
    // Each label maps to its segment index on the over strand (positive term) and on the under
    // strand (negative term).
    for (size_t k = 0; k < m; ++k) (terms[k] > 0 ? over : under)[std::abs(terms[k])] = segmentOfTerm[k];
    int skipped = 0;
    for (const auto& [label, o] : over) {
        // The map is ordered, so the two smallest labels divisible by 5 are the ones left
        // unresolved.
        if (skipped < 2 && label % 5 == 0) {  // left for the user to choose
            ++skipped;
            continue;
        }
        const int u = under.at(label);
        state.over.push_back({std::min(o, u), std::max(o, u), o});
    }

    // Start between crossings, where the arrow shows the direction.
    const int n = static_cast<int>(state.points.size());
    // Piece 0 has inner points only if its first one lies before piece 1's segment; otherwise the
    // start stays at 0.
    const int start = segmentOfTerm[0] + 2 < (m > 1 ? segmentOfTerm[1] : n) ? segmentOfTerm[0] + 2 : 0;
    std::rotate(state.points.begin(), state.points.begin() + start, state.points.end());
    for (auto& e : state.over) {
        // Indices move with the rotation modulo n: with n = 100 and start = 2, index 1 becomes 99.
        const int i = (e.i - start + n) % n, j = (e.j - start + n) % n, top = (e.top - start + n) % n;
        e = {std::min(i, j), std::max(i, j), top};
    }

    cw::TraceWindow window;
    window.resize(980, 820);
    window.openPicture(picturePath);
    window.setState(state, "Trace");
    window.setOpacity(70);
    window.show();
    const QString out = QString::fromLocal8Bit(argv[1]);
    int status = 1;
    // The delays let the window lay itself out before fit() and again before the grab.
    QTimer::singleShot(800, [&] {
        window.fit();
        QTimer::singleShot(300, [&] {
            status = window.grab().save(out) ? 0 : 1;
            std::printf("%s: %s\n", qPrintable(out), qPrintable(window.reason()));
            // Saved, so that closing the window has nothing to ask.
            if (!window.saveTracing(dir.filePath("trace.json"))) status = 1;
            app.quit();
        });
    });
    app.exec();
    // status stays 1 unless the grab was saved and the tracing was written.
    return status;
}
