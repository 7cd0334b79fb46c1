// "Find the string" in the Trace window, offscreen, on pictures drawn here:
// a closed string found whole as one undoable step with its crossings not
// known, an open string refused with its places ringed, a rectangle dragged
// with Shift, Esc, Cancel, and no picture.
#include "ui/trace_window.h"

#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "tests/ui/find_child.h"

using cw::TraceWindow;
using cw::tracing::Vec;

namespace {

// A closed or open curve, t in [0, 1].
using Curve = std::function<Vec(double)>;

// A figure eight: one crossing, at (cx, cy).
Curve figureEight(double cx, double cy, double rx, double ry) {
    return [=](double t) {
        const double a = 2 * std::numbers::pi * t;
        return Vec{cx + rx * std::sin(a), cy + ry * std::sin(2 * a)};
    };
}

// A trefoil as the torus knot's picture: three crossings.
Curve trefoil(double cx, double cy, double r) {
    return [=](double t) {
        const double a = 2 * std::numbers::pi * t;
        const double radius = r * (1.6 + std::cos(3 * a)) / 2.6;
        return Vec{cx + radius * std::cos(2 * a), cy + radius * std::sin(2 * a)};
    };
}

// A circle with a piece cut out: an open string with two ends.
Curve openArc(double cx, double cy, double r) {
    return [=](double t) {
        const double a = 0.4 + (2 * std::numbers::pi - 0.8) * t;
        return Vec{cx + r * std::cos(a), cy + r * std::sin(a)};
    };
}

constexpr int kSamples = 1500;
constexpr double kPen = 7;

// Draws `curve` as a thick black string on `image`.
void draw(QImage& image, const Curve& curve, bool closed) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, kPen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    for (int k = 0; k <= kSamples; ++k) {
        const Vec p = curve(double(k) / kSamples);
        if (k == 0) path.moveTo(p.x, p.y);
        else path.lineTo(p.x, p.y);
    }
    if (closed) path.closeSubpath();
    painter.drawPath(path);
}

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The least distance from p to the drawn curve.
double distanceTo(const Curve& curve, Vec p) {
    double least = 1e300;
    for (int k = 0; k <= kSamples; ++k) {
        const Vec q = curve(double(k) / kSamples);
        least = std::min(least, std::hypot(q.x - p.x, q.y - p.y));
    }
    return least;
}

// A tracing the window holds before a search, which Undo must give back.
TraceWindow::State earlier() {
    TraceWindow::State s;
    s.points = {{10, 10}, {60, 12}, {30, 50}};
    s.closed = true;
    return s;
}

QUndoStack* undoStackOf(const TraceWindow& w) { return cw::testing::child<QUndoStack>(w, "undoStack"); }
QWidget* canvasOf(const TraceWindow& w) { return cw::testing::child<QWidget>(w, "canvas"); }
QString statusOf(const TraceWindow& w) { return cw::testing::child<QLabel>(w, "status")->text(); }

void moveWith(QWidget* target, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), target->mapToGlobal(QPointF(pos)), Qt::NoButton, buttons, modifiers);
    QApplication::sendEvent(target, &e);
}

// Drags a rectangle from a to b (the tracing's units) with Shift held;
// `escape`: Esc is pressed before the button is let go.
void dragRegion(TraceWindow& w, Vec a, Vec b, bool escape = false) {
    QWidget* canvas = canvasOf(w);
    const QPoint from = w.toScreen(a).toPoint(), to = w.toScreen(b).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ShiftModifier, from);
    moveWith(canvas, (from + to) / 2, Qt::LeftButton, Qt::ShiftModifier);
    moveWith(canvas, to, Qt::LeftButton, Qt::ShiftModifier);
    if (escape) QTest::keyClick(canvas, Qt::Key_Escape);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ShiftModifier, to);
}

// Saves `image` in `dir` and opens it in `w` as the user would.
bool openImage(TraceWindow& w, const QTemporaryDir& dir, const QImage& image) {
    const QString path = dir.filePath("photo.png");
    return image.save(path) && w.openPicture(path);
}

}  // namespace

class TestTraceFind : public QObject {
    Q_OBJECT

private slots:
    void closedStringIsFoundAsOneStep_data();
    void closedStringIsFoundAsOneStep();
    void openStringIsRingedAndChangesNothing();
    void draggedRectangleIsSearchedAlone();
    void cancelChangesNothing();
    void progressBoxCancels();
    void noPictureNoSearch();
};

// A closed string drawn thick: the whole string comes as one step, closed,
// its points on the drawn string, every crossing found and not known; the
// shortcut starts it; one Undo gives the earlier tracing back exactly.
void TestTraceFind::closedStringIsFoundAsOneStep_data() {
    QTest::addColumn<int>("shape");  // 0 figure eight, 1 trefoil
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<bool>("byKey");  // Ctrl+F, else the button
    QTest::newRow("figure eight, button") << 0 << "?1 ?1" << false;
    QTest::newRow("trefoil, Ctrl+F") << 1 << "?1 ?2 ?3 ?1 ?2 ?3" << true;
}

void TestTraceFind::closedStringIsFoundAsOneStep() {
    QFETCH(int, shape);
    QFETCH(QString, sequence);
    QFETCH(bool, byKey);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Curve curve = shape == 0 ? figureEight(300, 200, 220, 120) : trefoil(300, 210, 190);
    QImage image = blank(600, 420);
    draw(image, curve, true);

    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.setState(earlier(), "Set");
    QVERIFY(openImage(w, dir, image));
    QVERIFY(cw::testing::child<QPushButton>(w, "findButton")->isEnabled());
    const int steps = undoStackOf(w)->count();

    QSignalSpy ended(&w, &TraceWindow::findEnded);
    if (byKey) QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    else QTest::mouseClick(cw::testing::child<QPushButton>(w, "findButton"), Qt::LeftButton);
    QVERIFY(w.finding());
    QVERIFY(ended.wait(60000));
    QVERIFY(!w.finding());
    QVERIFY2(undoStackOf(w)->count() == steps + 1, qPrintable(statusOf(w)));
    QVERIFY(w.state().closed);
    QVERIFY2(w.sequenceText() == sequence, qPrintable(w.sequenceText() + " / " + w.reason() + " / " + statusOf(w)));
    QVERIFY(w.traced().problems.empty());
    for (const auto& c : w.traced().crossings) QCOMPARE(c.weave, cw::tracing::Weave::Unknown);
    for (const Vec p : w.state().points) QVERIFY2(distanceTo(curve, p) < kPen, qPrintable(QString("(%1, %2)").arg(p.x).arg(p.y)));
    QVERIFY(w.troubles().empty());
    QVERIFY(statusOf(w).startsWith("Found a closed string"));

    undoStackOf(w)->undo();
    QCOMPARE(w.state(), earlier());
    undoStackOf(w)->redo();
    QCOMPARE(w.sequenceText(), sequence);
}

// An open string: no tracing offered; its ends ringed with their reasons,
// the finder's message in the status line; the rings go at the next edit.
void TestTraceFind::openStringIsRingedAndChangesNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Curve arc = openArc(300, 200, 140);
    QImage image = blank(600, 420);
    draw(image, arc, false);

    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setState(earlier(), "Set");
    QVERIFY(openImage(w, dir, image));
    const int steps = undoStackOf(w)->count();
    QSignalSpy ended(&w, &TraceWindow::findEnded);
    QVERIFY(w.findString());
    QVERIFY(ended.wait(60000));
    QCOMPARE(w.state(), earlier());
    QCOMPARE(undoStackOf(w)->count(), steps);
    QVERIFY(!w.troubles().empty());
    // Every ring is on the string, and each end of it has one.
    for (const auto& t : w.troubles()) {
        QVERIFY(!t.reason.isEmpty());
        QVERIFY2(distanceTo(arc, t.at) < 3 * kPen, qPrintable(t.reason));
    }
    for (const double end : {0.0, 1.0}) {
        const Vec e = arc(end);
        QVERIFY(std::any_of(w.troubles().begin(), w.troubles().end(),
                            [&](const auto& t) { return std::hypot(t.at.x - e.x, t.at.y - e.y) < 4 * kPen; }));
    }
    QVERIFY(statusOf(w).startsWith("No closed string found"));
    // The rings are painted: red round the first place.
    const QImage shown = canvasOf(w)->grab().toImage();
    const QPointF ring = w.toScreen(w.troubles().front().at);
    int red = 0;
    for (int dy = -16; dy <= 16; ++dy)
        for (int dx = -16; dx <= 16; ++dx) {
            const QColor c = shown.pixelColor(int(ring.x()) + dx, int(ring.y()) + dy);
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    QVERIFY2(red > 20, qPrintable(QString::number(red)));
    // The next edit clears them.
    undoStackOf(w)->undo();
    QVERIFY(w.troubles().empty());
}

// A closed string beside an open one: the whole picture is refused; a
// rectangle dragged round the closed one finds it, all inside the
// rectangle; a drag ended with Esc starts nothing; one outside the picture
// is refused with a reason.
void TestTraceFind::draggedRectangleIsSearchedAlone() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Curve eight = figureEight(200, 200, 150, 90);
    QImage image = blank(760, 400);
    draw(image, eight, true);
    draw(image, openArc(590, 200, 110), false);

    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(openImage(w, dir, image));
    QSignalSpy ended(&w, &TraceWindow::findEnded);

    QVERIFY(w.findString());
    QVERIFY(ended.wait(60000));
    QVERIFY(w.state().points.empty());
    QVERIFY(!w.troubles().empty());

    // Esc while dragging: no search, nothing drawn.
    dragRegion(w, {20, 60}, {390, 340}, true);
    QVERIFY(!w.finding());
    QCOMPARE(ended.size(), 1);

    const QRectF box(QPointF(20, 60), QPointF(390, 340));
    dragRegion(w, {box.left(), box.top()}, {box.right(), box.bottom()});
    QVERIFY(w.finding());
    QVERIFY(ended.wait(60000));
    QCOMPARE(w.sequenceText(), QString("?1 ?1"));
    QVERIFY(w.troubles().empty());
    for (const Vec p : w.state().points) {
        QVERIFY(box.contains(QPointF(p.x, p.y)));
        QVERIFY(distanceTo(eight, p) < kPen);
    }

    // A rectangle wholly off the picture.
    const auto before = w.state();
    QVERIFY(!w.findString(QRectF(800, 10, 100, 100)));
    QCOMPARE(statusOf(w), QString("The rectangle lies outside the picture: drag it over the figure"));
    QCOMPARE(w.state(), before);
}

// Cancel before the result is taken: nothing changes, and the status says so.
void TestTraceFind::cancelChangesNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image = blank(600, 420);
    draw(image, figureEight(300, 200, 220, 120), true);
    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setState(earlier(), "Set");
    QVERIFY(openImage(w, dir, image));
    const int steps = undoStackOf(w)->count();
    QSignalSpy ended(&w, &TraceWindow::findEnded);
    QVERIFY(w.findString());
    QVERIFY(!w.findString());  // one search at a time
    w.cancelFind();
    QVERIFY(ended.wait(60000));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(w.state(), earlier());
    QCOMPARE(undoStackOf(w)->count(), steps);
    QCOMPARE(statusOf(w), QString("Finding the string was cancelled: the tracing is as it was"));
    QVERIFY(!w.findProgressBox());
}

// A long search: no box at first; after half a second the box, whose
// Cancel stops the search with nothing changed.
void TestTraceFind::progressBoxCancels() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image = blank(4200, 3000);
    for (int k = 0; k < 6; ++k) draw(image, figureEight(700 + 1400 * (k % 3), 750 + 1500 * (k / 3), 600, 400), true);
    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setState(earlier(), "Set");
    QVERIFY(openImage(w, dir, image));
    QSignalSpy ended(&w, &TraceWindow::findEnded);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(w.findString());
    QVERIFY(!w.findProgressBox());
    QTRY_VERIFY_WITH_TIMEOUT(w.findProgressBox() || !w.finding(), 30000);
    if (!w.findProgressBox()) QSKIP("the search ended before its box was due");
    QVERIFY(clock.elapsed() >= 500);
    QVERIFY(w.findProgressBox()->isVisible());
    auto* cancel = w.findProgressBox()->findChild<QPushButton*>();
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(ended.wait(60000));
    QCOMPARE(w.state(), earlier());
    QCOMPARE(statusOf(w), QString("Finding the string was cancelled: the tracing is as it was"));
    QVERIFY(!w.findProgressBox());
}

// Without a picture the action is off and says why.
void TestTraceFind::noPictureNoSearch() {
    TraceWindow w;
    auto* button = cw::testing::child<QPushButton>(w, "findButton");
    auto* action = cw::testing::child<QAction>(w, "findAction");
    QVERIFY(!button->isEnabled());
    QVERIFY(!action->isEnabled());
    QCOMPARE(action->shortcut(), QKeySequence("Ctrl+F"));
    QVERIFY(button->toolTip().contains("Open a picture first"));
    QVERIFY(!w.findString());
    QVERIFY(!w.finding());
    QVERIFY(w.state().points.empty());
}

QTEST_MAIN(TestTraceFind)
#include "test_trace_find.moc"
