// The Figure window on its own: it draws the samples, a plain loop and a
// large figure laid out off the UI thread, cuts the under strand at every
// crossing, tells "no figure stored" from an unravelled one, places labels
// clear of each other and of the strands, zooms and pans, turns the figure
// to the window's shape, keeps its place between runs, and saves SVG, PNG
// and PDF files.
#include "tests/drawing/figures.h"
#include "ui/catalogue.h"
#include "ui/figure_window.h"
#include "tests/ui/answer_user.h"
#include "tests/ui/find_child.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>

using cw::FigureWindow;
using cw::testing::child;
using cw::testing::waitFor;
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

// Whether the segment meets the rectangle (an end inside, or it crosses an edge).
bool meets(const QLineF& line, const QRectF& r) {
    if (r.contains(line.p1()) || r.contains(line.p2())) return true;
    const QLineF edges[] = {{r.topLeft(), r.topRight()},
                            {r.topRight(), r.bottomRight()},
                            {r.bottomRight(), r.bottomLeft()},
                            {r.bottomLeft(), r.topLeft()}};
    for (const QLineF& e : edges)
        if (line.intersects(e, nullptr) == QLineF::BoundedIntersection) return true;
    return false;
}

// The strands as painted into `target`, segment by segment.
std::vector<QLineF> strandsIn(const cw::figure::Scene& scene, const QRectF& target, const cw::figure::View& view = {}) {
    std::vector<QLineF> lines;
    for (const auto& piece : scene.drawing().pieces)
        for (size_t k = 1; k < piece.points.size(); ++k)
            lines.emplace_back(scene.map(piece.points[k - 1], target, view), scene.map(piece.points[k], target, view));
    return lines;
}

// Runs `act` when the next modal dialog of type T opens.
template <class T>
void whenOpens(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<T*>(w); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
                return;
            }
    });
    timer->start();
}

}  // namespace

class FigureWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Nothing here may touch the user's own settings.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings settings("Cradlewise", "Cradlewise");
        QVERIFY(settings.fileName().contains(".qttest"));
        settings.remove(FigureWindow::kGeometryKey);
    }

    // "No figure stored" is not a plain loop: it draws nothing and cannot be
    // saved; an unravelled figure is a plain loop and can.
    void noFigureStoredIsNotAnUnravelledOne() {
        FigureWindow w;
        QCOMPARE(w.statusText(), QString("No figure stored: press Check Input"));  // before any figure
        QVERIFY(drawIn(w, sample(0)));
        QVERIFY(w.canSave());
        QSignalSpy spy(&w, &FigureWindow::drawn);
        w.clearFigure();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(w.statusText(), QString("No figure stored: press Check Input"));
        QVERIFY(!w.saveButton()->isEnabled());
        QVERIFY(!w.canSave());
        QVERIFY(!w.scene().paintable());
        QTemporaryDir dir;
        QVERIFY(!w.saveSvg(dir.filePath("none.svg")));
        QVERIFY(!QFile::exists(dir.filePath("none.svg")));
        // The canvas shows nothing but white.
        QImage image(300, 300, QImage::Format_ARGB32);
        QPainter painter(&image);
        w.render(painter, QRectF(0, 0, 300, 300));
        painter.end();
        int ink = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) ink += image.pixelColor(x, y) != QColor(Qt::white);
        QCOMPARE(ink, 0);

        QVERIFY(drawIn(w, {}));
        QCOMPARE(w.statusText(), QString("No crossings: a plain loop"));
        QVERIFY(w.figure().plainLoop);
        QVERIFY(w.saveButton()->isEnabled());

        // Cleared while a large figure is laid out: it stays cleared.
        std::vector<std::vector<int>> parts;
        for (int k = 0; k < 12; ++k) parts.push_back(sample(k));
        w.setFigure(cw::drawing::testing::joinedFigure(parts, 100, 5), {});
        QVERIFY(w.busy());
        w.clearFigure();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 30000);
        QTest::qWait(50);
        QCOMPARE(w.statusText(), QString("No figure stored: press Check Input"));
        QVERIFY(!w.canSave());
    }

    // A sequence known not to be drawable keeps that message, in the words
    // of the window's own "cannot draw".
    void undrawableSaysWhy() {
        FigureWindow w;
        QVERIFY(drawIn(w, {1, -2, 3, -4, 5, -3, 4, -1, 2, -5}));
        const QString own = w.statusText();
        QCOMPARE(own, QString("Cannot draw this sequence: ") + cw::drawing::kNotPlane);
        QVERIFY(!w.saveButton()->isEnabled());
        QVERIFY(drawIn(w, sample(0)));
        w.setUndrawable(cw::drawing::kNotPlane);
        QCOMPARE(w.statusText(), own);
        QVERIFY(!w.saveButton()->isEnabled());
        QVERIFY(!w.scene().paintable());
        w.setUndrawable("the moves left no string figure");
        QCOMPARE(w.statusText(), QString("Cannot draw this sequence: the moves left no string figure"));
    }

    // Save as...: what a typed name and the chosen filter give.
    void saveNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("path");  // empty: nothing written
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("refused");
        const QString svg = cw::kSaveFilterSvg, png = cw::kSaveFilterPng, pdf = cw::kSaveFilterPdf;
        const int S = int(cw::figure::Format::Svg), P = int(cw::figure::Format::Png), D = int(cw::figure::Format::Pdf);
        QTest::newRow("svg typed") << "/d/x.svg" << png << "/d/x.svg" << S << false;
        QTest::newRow("png typed, svg filter") << "/d/x.png" << svg << "/d/x.png" << P << false;
        QTest::newRow("pdf in capitals") << "/d/x.PDF" << svg << "/d/x.PDF" << D << false;
        QTest::newRow("none, svg filter") << "/d/x" << svg << "/d/x.svg" << S << false;
        QTest::newRow("none, png filter") << "/d/x" << png << "/d/x.png" << P << false;
        QTest::newRow("none, pdf filter") << "/d/x" << pdf << "/d/x.pdf" << D << false;
        QTest::newRow("trailing dot") << "/d/x." << png << "/d/x.png" << P << false;
        QTest::newRow("dot in a folder") << "/d.e/x" << pdf << "/d.e/x.pdf" << D << false;
        QTest::newRow("hidden-style name") << "/d/.x" << svg << "/d/.x.svg" << S << false;
        QTest::newRow("sample name") << "/d/Jacob's Ladder" << svg << "/d/Jacob's Ladder.svg" << S << false;
        QTest::newRow("jpg refused") << "/d/x.jpg" << svg << "" << S << true;
        QTest::newRow("double suffix refused") << "/d/x.svg.txt" << svg << "" << S << true;
        QTest::newRow("folder only") << "/d/" << svg << "" << S << true;
        QTest::newRow("cancelled") << "" << svg << "" << S << false;
    }
    void saveNames() {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, path);
        QFETCH(int, format);
        QFETCH(bool, refused);
        const cw::SavePath got = cw::resolveSavePath(typed, filter);
        QCOMPARE(got.path, path);
        QCOMPARE(!got.error.isEmpty(), refused);
        QCOMPARE(got.ok(), !path.isEmpty());
        if (got.ok()) QCOMPARE(int(got.format), format);
        if (refused) QVERIFY(got.error.contains(".svg, .png or .pdf") || got.error.contains("not a file name"));
    }

    // Save as... through the real dialog: the suggested name, the filter's
    // extension added, an unknown extension refused with a message box.
    void saveAsThroughTheDialog() {
        FigureWindow w;
        w.setSuggestedName("Jacob's Ladder");
        QVERIFY(drawIn(w, sample(5)));
        w.show();
        QTemporaryDir dir;
        // The dialog opens where the program runs; there, its file list is
        // already the test's directory when a name is typed (it loads a
        // directory in the background, so a change of directory at the last
        // moment could leave the name taken relative to the old one).
        struct WorkIn {
            QString before = QDir::currentPath();
            explicit WorkIn(const QString& path) { QDir::setCurrent(path); }
            ~WorkIn() { QDir::setCurrent(before); }
        } workIn(dir.path());
        struct Step {
            QString typed, filter, written;  // written: empty when refused
            const char* magic;
        };
        const Step steps[] = {{"pic", cw::kSaveFilterPng, "pic.png", "\x89PNG"},
                              {"doc", cw::kSaveFilterPdf, "doc.pdf", "%PDF"},
                              {"plain", cw::kSaveFilterSvg, "plain.svg", "<?xml"},
                              {"x.jpg", cw::kSaveFilterSvg, "", ""}};
        for (const Step& step : steps) {
            QString suggested, refusal;
            whenOpens<QFileDialog>([&](QFileDialog* d) {
                suggested = d->findChild<QLineEdit*>("fileNameEdit") ? d->findChild<QLineEdit*>("fileNameEdit")->text()
                                                                      : QString();
                d->selectNameFilter(step.filter);
                if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit")) edit->setText(step.typed);
                static_cast<QDialog*>(d)->accept();  // as the Save button does
                if (step.written.isEmpty())
                    whenOpens<QMessageBox>([&](QMessageBox* box) {
                        refusal = box->text();
                        box->accept();
                    });
            });
            w.saveButton()->click();
            QCOMPARE(suggested, QString("Jacob's Ladder.svg"));
            if (step.written.isEmpty()) {
                QVERIFY(refusal.contains("x.jpg"));
                QVERIFY(refusal.contains(".svg, .png or .pdf"));
                QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter("x.").size(), 0);
            } else {
                QFile f(dir.filePath(step.written));
                QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(step.written));
                const QByteArray magic(step.magic);
                QVERIFY2(f.read(magic.size()) == magic, qPrintable(step.written));
                QVERIFY(w.statusText().startsWith("Saved "));
            }
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    }

    // On every sample, at the default view of the window's canvas and of a
    // wide one: no two labels overlap, none meets a strand, each is near
    // its own crossing and readable.
    void labelsAreClear_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("size");
        for (int k = 0; k < 12; ++k) {
            const std::string name = k == 5 ? "Jacob's Ladder" : "sample " + std::to_string(k);
            QTest::newRow((name + ", window").c_str()) << k << QSize();
            QTest::newRow((name + ", wide").c_str()) << k << QSize(900, 420);
        }
    }
    void labelsAreClear() {
        QFETCH(int, index);
        QFETCH(QSize, size);
        FigureWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(drawIn(w, sample(index), {std::abs(sample(index)[0])}));
        const QRectF target = size.isEmpty() ? QRectF(w.canvas()->rect()) : QRectF(QPointF(0, 0), QSizeF(size));
        const auto& scene = w.scene();
        const auto labels = scene.labels(target);
        QCOMPARE(labels.size(), scene.drawing().crossings.size());
        const double pen = scene.penWidth(target);
        const std::vector<QLineF> strands = strandsIn(scene, target);
        for (size_t a = 0; a < labels.size(); ++a) {
            const auto& l = labels[a];
            QVERIFY2(l.clear, qPrintable(QString("label %1 found no clear place").arg(l.label)));
            QVERIFY2(l.pixelSize >= 6, qPrintable(QString("label %1 shrank to %2 px").arg(l.label).arg(l.pixelSize)));
            QVERIFY(target.contains(l.rect));
            for (size_t b = a + 1; b < labels.size(); ++b)
                QVERIFY2(!l.rect.intersects(labels[b].rect),
                         qPrintable(QString("labels %1 and %2 overlap").arg(l.label).arg(labels[b].label)));
            const QRectF inked = l.rect.adjusted(-pen / 2, -pen / 2, pen / 2, pen / 2);
            for (const QLineF& s : strands)
                QVERIFY2(!meets(s, inked), qPrintable(QString("label %1 sits on a strand").arg(l.label)));
            // Near its own crossing: within a few label heights.
            QPointF at;
            for (const auto& c : scene.drawing().crossings)
                if (c.label == l.label) at = scene.map(c.at, target);
            const QPointF off = l.rect.center() - at;
            QVERIFY2(std::hypot(off.x(), off.y()) <= 6 * l.rect.height() + l.rect.width(),
                     qPrintable(QString("label %1 is far from its crossing").arg(l.label)));
        }
    }

    // Labels and strokes grow with the window and with the zoom; the zoomed
    // picture keeps its labels clear.
    void labelsScaleWithTheView() {
        FigureWindow w;
        QVERIFY(drawIn(w, sample(5)));
        const auto& scene = w.scene();
        const QRectF small(0, 0, 400, 400), large(0, 0, 1200, 1200);
        const double smallPx = scene.labels(small)[0].pixelSize, largePx = scene.labels(large)[0].pixelSize;
        QVERIFY2(largePx > 1.5 * smallPx, qPrintable(QString("%1 -> %2").arg(smallPx).arg(largePx)));
        cw::figure::View zoomed;
        zoomed.zoom = 3;
        const auto fit = scene.labels(small), near = scene.labels(small, zoomed);
        for (size_t k = 0; k < fit.size(); ++k) {
            QVERIFY(std::abs(near[k].rect.height() - 3 * fit[k].rect.height()) < 1e-6);
            QVERIFY(std::abs(near[k].pixelSize - 3 * fit[k].pixelSize) < 1e-6);
        }
        const double pen = scene.penWidth(small, zoomed);
        const std::vector<QLineF> strands = strandsIn(scene, small, zoomed);
        for (const auto& l : near)
            for (const QLineF& s : strands)
                QVERIFY(!meets(s, l.rect.adjusted(-pen / 2, -pen / 2, pen / 2, pen / 2)));
    }

    // The figure's long axis lies along the target's long axis.
    void longAxisFollowsTheWindow() {
        FigureWindow w;
        // A long chain: three copies of one sample joined end to end.
        std::vector<std::vector<int>> parts{sample(0)};
        QVERIFY(drawIn(w, cw::drawing::testing::joinedFigure(parts, 15, 3)));
        const auto& scene = w.scene();
        auto extent = [&](const QRectF& target) {
            QRectF box;
            for (const QLineF& s : strandsIn(scene, target)) box |= QRectF(s.p1(), s.p2()).normalized();
            return box.size();
        };
        const QSizeF wide = extent(QRectF(0, 0, 1000, 400)), tall = extent(QRectF(0, 0, 400, 1000));
        QVERIFY2(wide.width() > wide.height(), qPrintable(QString("%1 x %2").arg(wide.width()).arg(wide.height())));
        QVERIFY2(tall.height() > tall.width(), qPrintable(QString("%1 x %2").arg(tall.width()).arg(tall.height())));
        // The turn makes the picture larger than without it in at least one of them.
        QVERIFY(scene.angleFor(QSizeF(1000, 400)) != scene.angleFor(QSizeF(400, 1000)));
    }

    // Wheel, Ctrl+plus/minus, Fit and dragging.
    void zoomAndPan() {
        FigureWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(drawIn(w, sample(5)));
        QWidget* canvas = w.canvas();
        const QRectF target(canvas->rect());
        const QPointF cursor(target.width() * 0.3, target.height() * 0.6);
        // The point of the figure under the cursor stays under it.
        const cw::drawing::Point fixed = w.figure().crossings[0].at;
        const QPointF before = w.scene().map(fixed, target, w.view());
        QWheelEvent wheel(cursor, canvas->mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
        QVERIFY(std::abs(w.view().zoom - 1.25) < 1e-9);
        const QPointF after = w.scene().map(fixed, target, w.view());
        const QPointF expected = cursor + (before - cursor) * 1.25;
        QVERIFY(std::hypot(after.x() - expected.x(), after.y() - expected.y()) < 1e-6);

        w.activateWindow();
        QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(std::abs(w.view().zoom - 1.25 * 1.25) < 1e-9);
        QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(std::abs(w.view().zoom - 1.25) < 1e-9);

        const QPointF pan = w.view().pan;
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QTest::mouseMove(canvas, QPoint(130, 90));
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(130, 90));
        QCOMPARE(w.view().pan - pan, QPointF(30, -10));

        QTest::mouseClick(w.fitButton(), Qt::LeftButton);
        QCOMPARE(w.view().zoom, 1.0);
        QCOMPARE(w.view().pan, QPointF());
        // Not out beyond the whole figure.
        QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(w.view().zoom, 1.0);
    }

    // A long status text never widens the window: it is cut short, and shown whole in the tooltip.
    void keepsTheSizeTheUserGave() {
        FigureWindow w;
        w.resize(360, 420);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString reason = QString("a reason that goes on ").repeated(20);
        w.setUndrawable(reason);
        QTest::qWait(50);
        QCOMPARE(w.width(), 360);
        QVERIFY(w.minimumSizeHint().width() <= 360);
        QCOMPARE(w.statusText(), "Cannot draw this sequence: " + reason);
        w.setFigure(cw::drawing::testing::randomCurve(60, 3), {}, std::vector<int>(100, 0));
        QTest::qWait(50);
        QCOMPARE(w.width(), 360);
    }

    // The window's size and place are kept between runs (in the test
    // settings, never the user's).
    void remembersItsPlace() {
        QRect placed;
        {
            FigureWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.setGeometry(130, 110, 480, 520);
            QTest::qWait(50);
            placed = w.geometry();
            w.close();
        }
        QVERIFY(QSettings("Cradlewise", "Cradlewise").contains(FigureWindow::kGeometryKey));
        FigureWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), placed.size());
        QCOMPARE(again.geometry().topLeft(), placed.topLeft());
        QSettings("Cradlewise", "Cradlewise").remove(FigureWindow::kGeometryKey);
    }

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
        QPushButton* button = child<QPushButton>(w, "FigureButton");
        QVERIFY(button->isVisibleTo(&w));
        QCOMPARE(button->geometry(), QRect(712, 8, 88, 25));
        QCOMPARE(button->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F));
        QVERIFY(!w.findChild<FigureWindow*>());
        button->click();
        auto* fig = child<FigureWindow>(w, "FigureWindow");
        QVERIFY(fig->isVisible());
        QCOMPARE(fig->statusText(), QString(FigureWindow::kNoFigureText));  // nothing stored yet
        QVERIFY(!fig->canSave());
        const auto stored = [&] {
            const auto& st = w.lom().state();
            return std::vector<int>(st.Terms.begin(), st.Terms.begin() + st.CSlen);
        };
        w.setText(cw::Control::Inputpanel, std::string(cw::kSampleCatalogue[0].sequence));
        QSignalSpy spy(fig, &FigureWindow::drawn);
        QSignalSpy changed(&w, &cw::MainWindow::figureChanged);
        child<QPushButton>(w, "Button1")->click();
        QCOMPARE(changed.count(), 1);
        QVERIFY(waitFor(spy, 20000));
        QVERIFY(!stored().empty());
        QCOMPARE(fig->terms(), stored());
        QCOMPARE(fig->figure().crossings.size(), stored().size() / 2);
        // Analysis may change the sequence; the drawing follows it.
        spy.clear();
        QSignalSpy analysed(&w, &cw::MainWindow::analysisEnded);
        child<QPushButton>(w, "Button2")->click();
        QCOMPARE(analysed.count(), 1);
        QVERIFY(waitFor(spy, 20000));
        QCOMPARE(fig->terms(), stored());
        QCOMPARE(fig->figure().plainLoop, stored().empty());
    }

    // In trace mode each pause shows the sequence as the pass left it, with
    // the terms that Move 3 moved picked out in the drawing.
    void traceHighlightsTheMovedTerms() {
        cw::MainWindow w;
        w.setVerdictEnabled(false);
        child<QPushButton>(w, "FigureButton")->click();
        auto* fig = child<FigureWindow>(w, "FigureWindow");
        w.setText(cw::Control::Inputpanel, std::string(cw::kSampleCatalogue[3].sequence));
        child<QPushButton>(w, "Button1")->click();
        QVERIFY(fig->movedTerms().empty());  // trace mode is off
        w.setText(cw::Control::Edit2, "+");
        child<QPushButton>(w, "Button4")->click();
        QVERIFY(fig->movedTerms().empty());  // on, but nothing has moved yet
        int pauses = 0;
        cw::testing::AnswerUser user;
        w.setAskUser(&user);
        user.onDialog = [&](QDialog&) {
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
            return int(QMessageBox::Ok);
        };
        QSignalSpy changed(&w, &cw::MainWindow::figureChanged);
        child<QPushButton>(w, "Button2")->click();
        QCOMPARE(pauses, 1);
        QCOMPARE(changed.count(), 2);  // the pause, then the end of the analysis
        // Afterwards the figure shows what the analysis left.
        const auto& st = w.lom().state();
        QCOMPARE(fig->terms(), std::vector<int>(st.Terms.begin(), st.Terms.begin() + st.CSlen));
        QVERIFY(fig->figure().ok);
    }

    void savesSvgPngAndPdf() {
        FigureWindow w;
        QVERIFY(drawIn(w, sample(0), {3}));
        QTemporaryDir dir;
        const QString svg = dir.filePath("f.svg"), png = dir.filePath("f.png");
        QVERIFY(w.saveSvg(svg));
        QVERIFY(w.savePng(png, 400, 300));
        const QString pdf = dir.filePath("f.pdf");
        QVERIFY(w.savePdf(pdf));
        QFile pdfFile(pdf);
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        QCOMPARE(pdfFile.read(4), QByteArray("%PDF"));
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

    // Ctrl+S and Ctrl+Shift+S open Save as...'s dialog where there is a
    // picture to save, and nothing where there is none.
    void saveKeysOpenSaveAs() {
        FigureWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const Qt::KeyboardModifiers keys[] = {Qt::ControlModifier, Qt::ControlModifier | Qt::ShiftModifier};
        for (const bool drawn : {false, true}) {
            if (drawn) QVERIFY(drawIn(w, sample(0)));
            for (const Qt::KeyboardModifiers modifiers : keys) {
                bool opened = false;
                if (drawn)
                    whenOpens<QFileDialog>([&](QFileDialog* d) {
                        opened = true;
                        d->reject();
                    });
                w.activateWindow();  // again, once the last dialog has gone
                QVERIFY(QTest::qWaitForWindowActive(&w));
                QTest::keyClick(&w, Qt::Key_S, modifiers);
                QCOMPARE(opened, drawn);
                QVERIFY(!QApplication::activeModalWidget());
            }
        }
    }
};

QTEST_MAIN(FigureWindowTest)
#include "test_figure_window.moc"
