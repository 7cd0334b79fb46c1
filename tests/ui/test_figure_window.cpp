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
        for (const auto& g : d.gaps) {
            int over = -1;
            for (size_t i = 0; i < terms.size(); ++i)
                if (terms[i] == g.label) over = static_cast<int>(i);
            QVERIFY(over >= 0);
            const QPointF c = w.mapPoint(g.centre, target);
            const double step = w.gapHalfPixels(g, target) * 0.8;
            const QPointF under(g.direction.x * step, -g.direction.y * step);
            const auto& next = d.pieces[static_cast<size_t>(over)].points;
            const QPointF toward = w.mapPoint(next[1], target) - c;
            const double len = std::hypot(toward.x(), toward.y());
            QVERIFY(len > 0);
            const QPointF overStep = toward / len * std::min(step, len);
            QVERIFY2(!dark(image, c + under) && !dark(image, c - under),
                     qPrintable(QString("crossing %1: the under strand is not cut").arg(g.label)));
            QVERIFY2(dark(image, c + overStep), qPrintable(QString("crossing %1: the over strand is cut").arg(g.label)));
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
