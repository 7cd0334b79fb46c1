// The Trace window with the mouse and keys, offscreen: laying a trefoil,
// choosing its weave, using the sequence, undo and redo, editing points,
// freehand strokes, zoom and pan, and tracing files.
#include "ui/trace_window.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <numbers>

using cw::TraceWindow;
using cw::tracing::Vec;

namespace {

// A trefoil as a hexagon, placed well inside the canvas.
const std::vector<Vec> kTrefoil = {{350, 250}, {610, 500}, {263, 400}, {350, 50}, {437, 400}, {90, 500}};
const QString kAlternating = "1 -2 3 -1 2 -3";

QPoint at(const TraceWindow& w, Vec p) { return w.toScreen(p).toPoint(); }

void click(TraceWindow& w, Vec p) { QTest::mouseClick(w.canvas(), Qt::LeftButton, {}, at(w, p)); }

void moveWith(QWidget* target, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), target->mapToGlobal(QPointF(pos)), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

TraceWindow::State trefoilState(bool withWeave) {
    TraceWindow::State s;
    s.points = kTrefoil;
    s.closed = true;
    if (withWeave) s.over = {{0, 3, 0}, {1, 4, 4}, {2, 5, 2}};
    return s;
}

}  // namespace

class TestTraceWindow : public QObject {
    Q_OBJECT

private slots:
    void traceTrefoilAndUseIt();
    void editsCarryTheWeave();
    void degeneratePlacesAreRefused();
    void freehandStrokeIsThinned();
    void zoomAndPan();
    void tracingFilesAndPictures();
};

void TestTraceWindow::traceTrefoilAndUseIt() {
    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPlainTextEdit input;  // stands for the main window's Input memo
    connect(&w, &TraceWindow::useSequence, &input, &QPlainTextEdit::setPlainText);
    QSignalSpy used(&w, &TraceWindow::useSequence);
    QSignalSpy marked(&w, &TraceWindow::lookalikes);

    for (const Vec p : kTrefoil) click(w, p);
    QCOMPARE(w.state().points.size(), kTrefoil.size());
    QVERIFY(!w.state().closed);
    QVERIFY(!w.useButton()->isEnabled());
    QCOMPARE(w.reason(), QString("Close the loop: click the first point or press Enter"));
    click(w, kTrefoil[0]);  // closes the loop
    QVERIFY(w.state().closed);
    QCOMPARE(w.sequenceText(), QString("?1 ?2 ?3 ?1 ?2 ?3"));
    QVERIFY(!w.useButton()->isEnabled());
    QCOMPARE(w.reason(), QString("3 of 3 crossings not known: click each to choose which pass is over"));
    QVERIFY(w.lookalikesButton()->isEnabled());
    QTest::mouseClick(w.lookalikesButton(), Qt::LeftButton);
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marked.at(0).at(0).toString(), QString("?1 ?2 ?3 ?1 ?2 ?3"));

    // Crossing 1: first pass over; 2: second pass over (two clicks); 3: first.
    QCOMPARE(w.traced().crossings.size(), size_t{3});
    const std::vector<Vec> crossings = {w.traced().crossings[0].at, w.traced().crossings[1].at, w.traced().crossings[2].at};
    click(w, crossings[0]);
    click(w, crossings[1]);
    click(w, crossings[1]);
    QCOMPARE(w.sequenceText(), QString("1 -2 ?3 -1 2 ?3"));
    click(w, crossings[2]);
    QCOMPARE(w.sequenceText(), kAlternating);
    QVERIFY(w.useButton()->isEnabled());
    QVERIFY(!w.lookalikesButton()->isEnabled());
    QTest::mouseClick(w.useButton(), Qt::LeftButton);
    QCOMPARE(used.size(), 1);
    QCOMPARE(used.at(0).at(0).toString(), kAlternating);
    QCOMPARE(input.toPlainText(), kAlternating);

    // Undo takes back the last weave; redo brings it again.
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.sequenceText(), QString("1 -2 ?3 -1 2 ?3"));
    QVERIFY(!w.useButton()->isEnabled());
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.sequenceText(), kAlternating);
    // A third click on crossing 1 makes it not known again.
    click(w, crossings[0]);
    click(w, crossings[0]);
    QCOMPARE(w.sequenceText(), QString("?1 -2 3 ?1 2 -3"));
    // Undo all the way back: six points, the close, six weave clicks.
    QCOMPARE(w.undoStack()->count(), 13);
    for (int k = 0; k < 6; ++k) QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.sequenceText(), QString("?1 ?2 ?3 ?1 ?2 ?3"));
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w.state().closed);
    for (int k = 0; k < 6; ++k) QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.state().points.empty());
    QCOMPARE(used.size(), 1);
}

void TestTraceWindow::editsCarryTheWeave() {
    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setState(trefoilState(true), "Set");
    QCOMPARE(w.sequenceText(), kAlternating);

    // Insert a point on segment 0, away from its crossing, and drag it aside.
    const Vec a = kTrefoil[0], b = kTrefoil[1];
    const Vec mid{a.x + 0.15 * (b.x - a.x), a.y + 0.15 * (b.y - a.y)};
    QTest::mousePress(w.canvas(), Qt::LeftButton, {}, at(w, mid));
    moveWith(w.canvas(), at(w, {mid.x + 10, mid.y - 10}), Qt::LeftButton);
    moveWith(w.canvas(), at(w, {mid.x + 20, mid.y - 15}), Qt::LeftButton);
    QTest::mouseRelease(w.canvas(), Qt::LeftButton, {}, at(w, {mid.x + 20, mid.y - 15}));
    QCOMPARE(w.state().points.size(), 7u);
    QCOMPARE(w.state().points[1], w.toWorld(at(w, {mid.x + 20, mid.y - 15})));
    QCOMPARE(w.sequenceText(), kAlternating);
    QCOMPARE(w.undoStack()->count(), 3);  // set, insert, one move
    // Drag an old point; the crossings stay and keep their weave.
    const Vec p4 = w.state().points[5];
    QTest::mousePress(w.canvas(), Qt::LeftButton, {}, at(w, p4));
    moveWith(w.canvas(), at(w, {p4.x + 15, p4.y + 5}), Qt::LeftButton);
    QTest::mouseRelease(w.canvas(), Qt::LeftButton, {}, at(w, {p4.x + 15, p4.y + 5}));
    QCOMPARE(w.sequenceText(), kAlternating);
    QCOMPARE(w.undoStack()->count(), 4);
    // Select the inserted point and delete it.
    click(w, w.state().points[1]);
    QTest::keyClick(w.canvas(), Qt::Key_Delete);
    QCOMPARE(w.state().points.size(), 6u);
    QCOMPARE(w.sequenceText(), kAlternating);
    // Deleting the first point joins the last segment to the first.
    click(w, w.state().points[0]);
    QTest::keyClick(w.canvas(), Qt::Key_Delete);
    QCOMPARE(w.state().points.size(), 5u);
    QVERIFY(w.state().closed);
    QVERIFY(w.sequenceText() != kAlternating);
    w.undoStack()->undo();
    QCOMPARE(w.sequenceText(), kAlternating);
    w.undoStack()->undo();
    QCOMPARE(w.state().points.size(), 7u);
    w.undoStack()->undo();
    w.undoStack()->undo();
    w.undoStack()->undo();
    QCOMPARE(w.state(), trefoilState(true));
}

void TestTraceWindow::degeneratePlacesAreRefused() {
    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TraceWindow::State s;
    s.points = {{100, 100}, {500, 100}, {500, 300}, {300, 100}, {200, 300}};
    s.closed = true;
    w.setState(s, "Set");
    QVERIFY(!w.useButton()->isEnabled());
    QVERIFY(!w.lookalikesButton()->isEnabled());
    QCOMPARE(w.reason(), QString("Not a proper crossing: the string touches segment 0 at point 3 without crossing it"));
    QCOMPARE(w.sequenceText(), QString());
    // Moving the point off the segment makes a proper crossing of it.
    QTest::mousePress(w.canvas(), Qt::LeftButton, {}, at(w, {300, 100}));
    moveWith(w.canvas(), at(w, {300, 60}), Qt::LeftButton);
    QTest::mouseRelease(w.canvas(), Qt::LeftButton, {}, at(w, {300, 60}));
    QVERIFY(w.traced().problems.empty());
    QCOMPARE(w.sequenceText(), QString("?1 ?2 ?2 ?1"));
    // Enter closes an open string; fewer than three points stay open.
    TraceWindow open;
    open.show();
    QVERIFY(QTest::qWaitForWindowExposed(&open));
    click(open, {100, 100});
    click(open, {200, 100});
    QTest::keyClick(open.canvas(), Qt::Key_Return);
    QVERIFY(!open.state().closed);
    click(open, {150, 200});
    QTest::keyClick(open.canvas(), Qt::Key_Return);
    QVERIFY(open.state().closed);
    QCOMPARE(open.reason(), QString("No crossings yet"));
    QVERIFY(!open.useButton()->isEnabled());
}

void TestTraceWindow::freehandStrokeIsThinned() {
    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setFreehand(true);
    // A figure eight, drawn in one stroke with a little wobble, ending on its start.
    const int steps = 400;
    auto curve = [](int k) {
        const double t = 2 * std::numbers::pi * k / steps;
        return Vec{350 + 200 * std::sin(t) + (k % 2) * 0.6, 300 + 120 * std::sin(2 * t)};
    };
    QTest::mousePress(w.canvas(), Qt::LeftButton, {}, at(w, curve(0)));
    for (int k = 1; k < steps; ++k) moveWith(w.canvas(), at(w, curve(k)), Qt::LeftButton);
    QTest::mouseRelease(w.canvas(), Qt::LeftButton, {}, at(w, curve(steps)));
    QVERIFY(w.state().closed);
    QVERIFY(w.state().points.size() >= 8);
    QVERIFY(w.state().points.size() < 100);
    QCOMPARE(w.undoStack()->count(), 1);
    QCOMPARE(w.sequenceText(), QString("?1 ?1"));
}

void TestTraceWindow::zoomAndPan() {
    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const Vec p{200, 150}, q{300, 150};
    const double before = w.toScreen(q).x() - w.toScreen(p).x();
    // The wheel zooms about the cursor.
    const QPointF cursor(240, 200);
    const Vec under = w.toWorld(cursor);
    QWheelEvent wheel(cursor, w.canvas()->mapToGlobal(cursor), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.canvas(), &wheel);
    QVERIFY(std::abs(w.toScreen(q).x() - w.toScreen(p).x() - before * 1.2) < 1e-6);
    QVERIFY(std::hypot(w.toScreen(under).x() - cursor.x(), w.toScreen(under).y() - cursor.y()) < 1e-6);
    // Ctrl+plus and Ctrl+minus.
    QTest::keyClick(&w, Qt::Key_Equal, Qt::ControlModifier);
    QVERIFY(std::abs(w.toScreen(q).x() - w.toScreen(p).x() - before * 1.5) < 1e-6);
    QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(std::abs(w.toScreen(q).x() - w.toScreen(p).x() - before * 1.2) < 1e-6);
    // Dragging with the middle button pans; nothing is added.
    const QPointF was = w.toScreen(p);
    QTest::mousePress(w.canvas(), Qt::MiddleButton, {}, QPoint(300, 300));
    moveWith(w.canvas(), QPoint(350, 320), Qt::MiddleButton);
    QTest::mouseRelease(w.canvas(), Qt::MiddleButton, {}, QPoint(350, 320));
    QCOMPARE(w.toScreen(p), was + QPointF(50, 20));
    // So does the left button with Space held.
    QTest::keyPress(w.canvas(), Qt::Key_Space);
    QTest::mousePress(w.canvas(), Qt::LeftButton, {}, QPoint(300, 300));
    moveWith(w.canvas(), QPoint(290, 330), Qt::LeftButton);
    QTest::mouseRelease(w.canvas(), Qt::LeftButton, {}, QPoint(290, 330));
    QTest::keyRelease(w.canvas(), Qt::Key_Space);
    QCOMPARE(w.toScreen(p), was + QPointF(40, 50));
    QVERIFY(w.state().points.empty());
}

void TestTraceWindow::tracingFilesAndPictures() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    const QString picture = dir.filePath("photo.png");
    QVERIFY(image.save(picture));
    QFile text(dir.filePath("notes.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.openPicture(dir.filePath("notes.png")));
    QVERIFY(w.picture().isNull());
    QVERIFY(w.openPicture(picture));
    QCOMPARE(w.picture().size(), QSize(400, 300));
    w.setState(trefoilState(true), "Set");
    const QString file = dir.filePath("trefoil.json");
    QVERIFY(w.saveTracing(file));

    TraceWindow back;
    QVERIFY(back.openTracing(file));
    QCOMPARE(back.state(), trefoilState(true));
    QCOMPARE(back.sequenceText(), kAlternating);
    QCOMPARE(back.picture().size(), QSize(400, 300));  // found beside the file
    back.undoStack()->undo();
    QVERIFY(back.state().points.empty());

    // A file naming a crossing that is not there is refused and changes nothing.
    QFile bad(dir.filePath("bad.json"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("{\"format\": \"cradlewise-tracing\", \"version\": 1, \"points\": [[0, 0], [2, 2], [2, 0], [0, 2]],"
              " \"over\": [[1, 3, 1]]}");
    bad.close();
    TraceWindow refused;
    refused.setState(trefoilState(false), "Set");
    QVERIFY(!refused.openTracing(dir.filePath("bad.json")));
    QCOMPARE(refused.state(), trefoilState(false));
    QVERIFY(!refused.openTracing(dir.filePath("missing.json")));
}

QTEST_MAIN(TestTraceWindow)
#include "test_trace_window.moc"
