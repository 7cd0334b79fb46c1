// The Figure window on its own: it draws the samples, a plain loop and a
// large figure laid out off the UI thread, cuts the under strand at every
// crossing, and saves SVG and PNG files.
#include "drawing/figures.h"
#include "ui/catalogue.h"
#include "ui/figure_window.h"
#include "ui/main_window.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using cw::FigureWindow;
namespace drawing = cw::drawing;

namespace {

std::vector<int> sample(int k) { return cw::drawing::testing::parseTerms(cw::kSampleCatalogue[k].sequence); }

bool drawIn(FigureWindow& w, std::vector<int> terms, std::vector<int> reversed = {}) {
    QSignalSpy spy(&w, &FigureWindow::drawn);
    w.setFigure(std::move(terms), std::move(reversed));
    return spy.count() > 0 || spy.wait(20000);
}

bool dark(const QImage& image, QPointF p) {
    const QColor c = image.pixelColor(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
    return c.lightness() < 110 && c.hslSaturation() < 60;  // the string's ink, not a label
}

// Dark at the point or a pixel beside it (the ink's edge is antialiased).
bool darkNear(const QImage& image, QPointF p) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dark(image, p + QPointF(dx, dy))) return true;
    return false;
}

}  // namespace

class FigureWindowTest : public QObject {
    Q_OBJECT

private slots:
    // At every crossing the under strand is cut and the over strand is not:
    // the image is dark along the over strand next to the crossing and light
    // along the under strand.
    void underStrandIsCutAtEveryCrossing_data() {
        QTest::addColumn<int>("index");
        for (int k = 0; k < 12; ++k) QTest::newRow(std::to_string(k).c_str()) << k;
    }
    void underStrandIsCutAtEveryCrossing() {
        QFETCH(int, index);
        FigureWindow w;
        const std::vector<int> terms = sample(index);
        QVERIFY(drawIn(w, terms));
        const auto& d = w.figure();
        QVERIFY(d.ok);
        QCOMPARE(d.crossings.size(), terms.size() / 2);
        const QRectF target(0, 0, 1000, 1000);
        QImage image(1000, 1000, QImage::Format_ARGB32);
        QPainter painter(&image);
        w.render(painter, target);
        painter.end();
        const int m = static_cast<int>(terms.size());
        // The point of the drawn strand `distance` pixels from the crossing,
        // on the piece leaving it (or on the piece arriving at it).
        auto along = [&](int piece, bool leaving, double distance) {
            std::vector<QPointF> pts;
            for (const auto& p : d.pieces[static_cast<size_t>(piece)].points) pts.push_back(w.mapPoint(p, target));
            if (!leaving) std::reverse(pts.begin(), pts.end());
            for (size_t k = 1; k < pts.size(); ++k) {
                const QPointF step = pts[k] - pts[k - 1];
                const double len = std::hypot(step.x(), step.y());
                if (len >= distance) return pts[k - 1] + step * (distance / len);
                distance -= len;
            }
            return pts.back();
        };
        for (const auto& g : d.gaps) {
            int over = -1, under = -1;
            for (int i = 0; i < m; ++i) {
                if (terms[static_cast<size_t>(i)] == g.label) over = i;
                if (terms[static_cast<size_t>(i)] == -g.label) under = i;
            }
            QVERIFY(over >= 0 && under >= 0);
            const double r = w.gapHalfPixels(g, target) * 0.6;
            for (QPointF p : {along(under, true, r), along((under - 1 + m) % m, false, r)})
                QVERIFY2(!dark(image, p), qPrintable(QString("crossing %1: the under strand is not cut").arg(g.label)));
            for (QPointF p : {along(over, true, r), along((over - 1 + m) % m, false, r)})
                QVERIFY2(darkNear(image, p), qPrintable(QString("crossing %1: the over strand is cut").arg(g.label)));
        }
    }

    void emptySequenceIsAPlainLoop() {
        FigureWindow w;
        QVERIFY(drawIn(w, {}));
        QVERIFY(w.figure().ok);
        QVERIFY(w.figure().plainLoop);
    }

    void nonPlaneSequenceShowsAnError() {
        FigureWindow w;
        QVERIFY(drawIn(w, {1, -2, 3, -4, 5, -3, 4, -1, 2, -5}));
        QVERIFY(!w.figure().ok);
        QCOMPARE(w.figure().error, std::string(cw::drawing::kNotPlane));
        QTemporaryDir dir;
        QVERIFY(!w.savePng(dir.filePath("none.png")));
    }

    void largeFigureIsDrawnOffTheUiThread() {
        std::vector<std::vector<int>> parts;
        for (int k = 0; k < 12; ++k) parts.push_back(sample(k));
        const std::vector<int> terms = cw::drawing::testing::joinedFigure(parts, 100, 5);
        QVERIFY(static_cast<int>(terms.size()) > 2 * FigureWindow::kSyncCrossings);
        FigureWindow w;
        QSignalSpy spy(&w, &FigureWindow::drawn);
        w.setFigure(terms, {});
        QVERIFY(w.busy());
        QVERIFY(spy.wait(30000));
        QVERIFY(!w.busy());
        QVERIFY(w.figure().ok);
        QCOMPARE(w.figure().pieces.size(), terms.size());
        QCOMPARE(w.terms(), terms);
        // A new sequence while one is being laid out: the one shown at the
        // end is the last asked for, with its own drawing and marks.
        const std::vector<int> other = cw::drawing::testing::randomCurve(60, 3);
        spy.clear();
        w.setFigure(terms, {});
        QVERIFY(w.busy());
        w.setFigure(other, {}, {0, 1});
        QVERIFY(spy.wait(30000));
        QVERIFY(!w.busy());
        QCOMPARE(w.terms(), other);
        QCOMPARE(w.figure().pieces.size(), other.size());
        QCOMPARE(w.movedTerms(), (std::vector<int>{0, 1}));
    }

    // The main window's Figure button opens the window on the stored
    // sequence, and each handler that changes the sequence redraws it.
    void mainWindowOpensAndFollows() {
        cw::MainWindow w;
        w.setVerdictEnabled(false);
        QPushButton* button = w.figureButton();
        QVERIFY(button->isVisibleTo(&w));
        QCOMPARE(button->geometry(), QRect(712, 8, 88, 25));
        QCOMPARE(button->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F));
        QVERIFY(!w.figureWindow());
        button->click();
        auto* fig = qobject_cast<FigureWindow*>(w.figureWindow());
        QVERIFY(fig);
        QVERIFY(fig->isVisible());
        QVERIFY(fig->figure().ok);
        QVERIFY(fig->figure().plainLoop);  // nothing stored yet
        const auto stored = [&] {
            const auto& st = w.lom().state();
            return std::vector<int>(st.Terms.begin(), st.Terms.begin() + st.CSlen);
        };
        w.setText(cw::Control::Inputpanel, std::string(cw::kSampleCatalogue[0].sequence));
        QSignalSpy spy(fig, &FigureWindow::drawn);
        w.checkButton()->click();
        QVERIFY(spy.count() > 0 || spy.wait(20000));
        QVERIFY(!stored().empty());
        QCOMPARE(fig->terms(), stored());
        QCOMPARE(fig->figure().crossings.size(), stored().size() / 2);
        // Analysis may change the sequence; the drawing follows it.
        spy.clear();
        w.analyseButton()->click();
        QVERIFY(spy.count() > 0 || spy.wait(20000));
        QCOMPARE(fig->terms(), stored());
        QCOMPARE(fig->figure().plainLoop, stored().empty());
    }

    // In trace mode each pause shows the sequence as the pass left it, with
    // the terms that Move 3 moved picked out in the drawing.
    void traceHighlightsTheMovedTerms() {
        cw::MainWindow w;
        w.setVerdictEnabled(false);
        w.figureButton()->click();
        auto* fig = qobject_cast<FigureWindow*>(w.figureWindow());
        QVERIFY(fig);
        w.setText(cw::Control::Inputpanel, std::string(cw::kSampleCatalogue[3].sequence));
        w.checkButton()->click();
        QVERIFY(fig->movedTerms().empty());  // trace mode is off
        w.setText(cw::Control::Edit2, "+");
        w.weaveButton()->click();
        QVERIFY(fig->movedTerms().empty());  // on, but nothing has moved yet
        int pauses = 0;
        w.setMessageDialogHook([&](const std::string&, const std::string&) {
            ++pauses;
            const auto& st = w.lom().state();
            const std::vector<int> now(st.Terms.begin(), st.Terms.begin() + st.CSlen);
            // The pass moved -31 31 30 -30 -9 9 (the trace shows
            // "-31.10 -24 31.30.-30.-9.24 -10 9.").
            if (pauses == 1) {
                [&] {
                    QCOMPARE(now, (std::vector<int>{-31, 10, -24, 31, 30, -30, -9, 24, -10, 9}));
                    QCOMPARE(fig->terms(), now);
                    QVERIFY(fig->figure().ok);
                    QCOMPARE(fig->movedTerms(), (std::vector<int>{0, 3, 4, 5, 6, 9}));
                    QImage image(800, 800, QImage::Format_ARGB32);
                    QPainter painter(&image);
                    fig->render(painter, QRectF(0, 0, 800, 800));
                    painter.end();
                    for (int p : fig->movedTerms()) {
                        const auto& d = fig->figure();
                        drawing::Point at;
                        for (const auto& c : d.crossings)
                            if (c.label == std::abs(now[static_cast<size_t>(p)])) at = c.at;
                        const QPointF c = fig->mapPoint(at, QRectF(0, 0, 800, 800));
                        int banded = 0;
                        for (int dy = -20; dy <= 20; ++dy)
                            for (int dx = -20; dx <= 20; ++dx) {
                                const QColor px = image.pixelColor(int(c.x()) + dx, int(c.y()) + dy);
                                banded += px.green() > px.red() + 40 && px.green() > px.blue() + 20;
                            }
                        QVERIFY2(banded > 20, qPrintable(QString("no band at term %1").arg(p)));
                    }
                }();
            }
            return cw::kDialogOk;
        });
        w.analyseButton()->click();
        QCOMPARE(pauses, 1);
        // Afterwards the figure shows what the analysis left.
        const auto& st = w.lom().state();
        QCOMPARE(fig->terms(), std::vector<int>(st.Terms.begin(), st.Terms.begin() + st.CSlen));
        QVERIFY(fig->figure().ok);
    }

    void savesSvgAndPng() {
        FigureWindow w;
        QVERIFY(drawIn(w, sample(0), {3}));
        QTemporaryDir dir;
        const QString svg = dir.filePath("f.svg"), png = dir.filePath("f.png");
        QVERIFY(w.saveSvg(svg));
        QVERIFY(w.savePng(png, 400, 300));
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("<svg"));
        QVERIFY(text.contains("<path"));
        const QImage image(png);
        QCOMPARE(image.size(), QSize(400, 300));
        // Something besides the background was drawn.
        int darkPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) darkPixels += image.pixelColor(x, y).lightness() < 110;
        QVERIFY(darkPixels > 200);
    }
};

QTEST_MAIN(FigureWindowTest)
#include "test_figure_window.moc"
