// The Trace window with the mouse and keys, offscreen: laying a trefoil,
// choosing its weave, using the sequence, undo and redo, editing points,
// freehand strokes, zoom and pan, and tracing files.
#include "ui/trace_window.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <numbers>

#include "tests/ui/answer_user.h"
#include "tests/ui/find_child.h"

using cw::TraceWindow;
using cw::tracing::Vec;

namespace {

// A trefoil as a hexagon, placed well inside the canvas.
const std::vector<Vec> kTrefoil = {{350, 250}, {610, 500}, {263, 400}, {350, 50}, {437, 400}, {90, 500}};
const QString kAlternating = "1 -2 3 -1 2 -3";

// The window's controls by the names it gives them.
QWidget* canvasOf(const TraceWindow& w) { return cw::testing::child<QWidget>(w, "canvas"); }
QPushButton* useButtonOf(const TraceWindow& w) { return cw::testing::child<QPushButton>(w, "useButton"); }
QPushButton* lookalikesButtonOf(const TraceWindow& w) { return cw::testing::child<QPushButton>(w, "lookalikesButton"); }
QUndoStack* undoStackOf(const TraceWindow& w) { return cw::testing::child<QUndoStack>(w, "undoStack"); }

QPoint at(const TraceWindow& w, Vec p) { return w.toScreen(p).toPoint(); }

void click(TraceWindow& w, Vec p) { QTest::mouseClick(canvasOf(w), Qt::LeftButton, {}, at(w, p)); }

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
    void redoKeysAreNotAmbiguous_data();
    void redoKeysAreNotAmbiguous();
    void everyKeyIsBoundOnce();
    void savedNamesGetTheExtension_data();
    void savedNamesGetTheExtension();
    void crossingWithAPointOnItCanBeSet_data();
    void crossingWithAPointOnItCanBeSet();
    void labelsKeepOffTheStringAtEveryZoom_data();
    void labelsKeepOffTheStringAtEveryZoom();
    void unsavedTracingIsAskedAbout_data();
    void unsavedTracingIsAskedAbout();
    void onlyUnsavedWorkIsAskedAbout();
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
    QVERIFY(!useButtonOf(w)->isEnabled());
    QCOMPARE(w.reason(), QString("Close the loop: click the first point or press Enter"));
    click(w, kTrefoil[0]);  // closes the loop
    QVERIFY(w.state().closed);
    QCOMPARE(w.sequenceText(), QString("?1 ?2 ?3 ?1 ?2 ?3"));
    QVERIFY(!useButtonOf(w)->isEnabled());
    QCOMPARE(w.reason(), QString("3 of 3 crossings not known: click each to choose which pass is over"));
    QVERIFY(lookalikesButtonOf(w)->isEnabled());
    QTest::mouseClick(lookalikesButtonOf(w), Qt::LeftButton);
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
    QVERIFY(useButtonOf(w)->isEnabled());
    QVERIFY(!lookalikesButtonOf(w)->isEnabled());
    QTest::mouseClick(useButtonOf(w), Qt::LeftButton);
    QCOMPARE(used.size(), 1);
    QCOMPARE(used.at(0).at(0).toString(), kAlternating);
    QCOMPARE(input.toPlainText(), kAlternating);

    // Undo takes back the last weave; redo brings it again.
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.sequenceText(), QString("1 -2 ?3 -1 2 ?3"));
    QVERIFY(!useButtonOf(w)->isEnabled());
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.sequenceText(), kAlternating);
    // A third click on crossing 1 makes it not known again.
    click(w, crossings[0]);
    click(w, crossings[0]);
    QCOMPARE(w.sequenceText(), QString("?1 -2 3 ?1 2 -3"));
    // Undo all the way back: six points, the close, six weave clicks.
    QCOMPARE(undoStackOf(w)->count(), 13);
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
    QTest::mousePress(canvasOf(w), Qt::LeftButton, {}, at(w, mid));
    moveWith(canvasOf(w), at(w, {mid.x + 10, mid.y - 10}), Qt::LeftButton);
    moveWith(canvasOf(w), at(w, {mid.x + 20, mid.y - 15}), Qt::LeftButton);
    QTest::mouseRelease(canvasOf(w), Qt::LeftButton, {}, at(w, {mid.x + 20, mid.y - 15}));
    QCOMPARE(w.state().points.size(), 7u);
    QCOMPARE(w.state().points[1], w.toWorld(at(w, {mid.x + 20, mid.y - 15})));
    QCOMPARE(w.sequenceText(), kAlternating);
    QCOMPARE(undoStackOf(w)->count(), 3);  // set, insert, one move
    // Drag an old point; the crossings stay and keep their weave.
    const Vec p4 = w.state().points[5];
    QTest::mousePress(canvasOf(w), Qt::LeftButton, {}, at(w, p4));
    moveWith(canvasOf(w), at(w, {p4.x + 15, p4.y + 5}), Qt::LeftButton);
    QTest::mouseRelease(canvasOf(w), Qt::LeftButton, {}, at(w, {p4.x + 15, p4.y + 5}));
    QCOMPARE(w.sequenceText(), kAlternating);
    QCOMPARE(undoStackOf(w)->count(), 4);
    // Select the inserted point and delete it.
    click(w, w.state().points[1]);
    QTest::keyClick(canvasOf(w), Qt::Key_Delete);
    QCOMPARE(w.state().points.size(), 6u);
    QCOMPARE(w.sequenceText(), kAlternating);
    // Deleting the first point joins the last segment to the first.
    click(w, w.state().points[0]);
    QTest::keyClick(canvasOf(w), Qt::Key_Delete);
    QCOMPARE(w.state().points.size(), 5u);
    QVERIFY(w.state().closed);
    QVERIFY(w.sequenceText() != kAlternating);
    undoStackOf(w)->undo();
    QCOMPARE(w.sequenceText(), kAlternating);
    undoStackOf(w)->undo();
    QCOMPARE(w.state().points.size(), 7u);
    undoStackOf(w)->undo();
    undoStackOf(w)->undo();
    undoStackOf(w)->undo();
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
    QVERIFY(!useButtonOf(w)->isEnabled());
    QVERIFY(!lookalikesButtonOf(w)->isEnabled());
    QCOMPARE(w.reason(), QString("Not a proper crossing: the string touches segment 0 at point 3 without crossing it"));
    QCOMPARE(w.sequenceText(), QString());
    // Moving the point off the segment makes a proper crossing of it.
    QTest::mousePress(canvasOf(w), Qt::LeftButton, {}, at(w, {300, 100}));
    moveWith(canvasOf(w), at(w, {300, 60}), Qt::LeftButton);
    QTest::mouseRelease(canvasOf(w), Qt::LeftButton, {}, at(w, {300, 60}));
    QVERIFY(w.traced().problems.empty());
    QCOMPARE(w.sequenceText(), QString("?1 ?2 ?2 ?1"));
    // Enter closes an open string; fewer than three points stay open.
    TraceWindow open;
    open.show();
    QVERIFY(QTest::qWaitForWindowExposed(&open));
    click(open, {100, 100});
    click(open, {200, 100});
    QTest::keyClick(canvasOf(open), Qt::Key_Return);
    QVERIFY(!open.state().closed);
    click(open, {150, 200});
    QTest::keyClick(canvasOf(open), Qt::Key_Return);
    QVERIFY(open.state().closed);
    QCOMPARE(open.reason(), QString("No crossings yet"));
    QVERIFY(!useButtonOf(open)->isEnabled());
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
    QTest::mousePress(canvasOf(w), Qt::LeftButton, {}, at(w, curve(0)));
    for (int k = 1; k < steps; ++k) moveWith(canvasOf(w), at(w, curve(k)), Qt::LeftButton);
    QTest::mouseRelease(canvasOf(w), Qt::LeftButton, {}, at(w, curve(steps)));
    QVERIFY(w.state().closed);
    QVERIFY(w.state().points.size() >= 8);
    QVERIFY(w.state().points.size() < 100);
    QCOMPARE(undoStackOf(w)->count(), 1);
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
    QWheelEvent wheel(cursor, canvasOf(w)->mapToGlobal(cursor), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvasOf(w), &wheel);
    QVERIFY(std::abs(w.toScreen(q).x() - w.toScreen(p).x() - before * 1.2) < 1e-6);
    QVERIFY(std::hypot(w.toScreen(under).x() - cursor.x(), w.toScreen(under).y() - cursor.y()) < 1e-6);
    // Ctrl+plus and Ctrl+minus.
    QTest::keyClick(&w, Qt::Key_Equal, Qt::ControlModifier);
    QVERIFY(std::abs(w.toScreen(q).x() - w.toScreen(p).x() - before * 1.5) < 1e-6);
    QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(std::abs(w.toScreen(q).x() - w.toScreen(p).x() - before * 1.2) < 1e-6);
    // Dragging with the middle button pans; nothing is added.
    const QPointF was = w.toScreen(p);
    QTest::mousePress(canvasOf(w), Qt::MiddleButton, {}, QPoint(300, 300));
    moveWith(canvasOf(w), QPoint(350, 320), Qt::MiddleButton);
    QTest::mouseRelease(canvasOf(w), Qt::MiddleButton, {}, QPoint(350, 320));
    QCOMPARE(w.toScreen(p), was + QPointF(50, 20));
    // So does the left button with Space held.
    QTest::keyPress(canvasOf(w), Qt::Key_Space);
    QTest::mousePress(canvasOf(w), Qt::LeftButton, {}, QPoint(300, 300));
    moveWith(canvasOf(w), QPoint(290, 330), Qt::LeftButton);
    QTest::mouseRelease(canvasOf(w), Qt::LeftButton, {}, QPoint(290, 330));
    QTest::keyRelease(canvasOf(w), Qt::Key_Space);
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
    undoStackOf(back)->undo();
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

namespace {

QPushButton* openTracingButton(TraceWindow& w) { return cw::testing::child<QPushButton>(w, "openTracingButton"); }

}  // namespace

// A tracing never saved, before closing the window or opening another:
// one question; Cancel keeps it all, Discard goes on, Save writes it first
// (and goes on only once it is written).
void TestTraceWindow::unsavedTracingIsAskedAbout_data() {
    QTest::addColumn<bool>("byOpen");  // Open tracing..., else closing the window
    QTest::addColumn<int>("answer");   // AskUser::Unsaved
    QTest::addColumn<bool>("saveFails");
    for (const bool byOpen : {false, true}) {
        const char* how = byOpen ? "open tracing" : "close";
        using U = cw::AskUser::Unsaved;
        QTest::addRow("%s, cancel", how) << byOpen << int(U::Cancel) << false;
        QTest::addRow("%s, discard", how) << byOpen << int(U::Discard) << false;
        QTest::addRow("%s, save", how) << byOpen << int(U::Save) << false;
        QTest::addRow("%s, save cancelled", how) << byOpen << int(U::Save) << true;
    }
}

void TestTraceWindow::unsavedTracingIsAskedAbout() {
    QFETCH(bool, byOpen);
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file Open tracing... opens: a plain loop.
    TraceWindow::State loop;
    loop.points = {{100, 100}, {300, 100}, {200, 300}};
    loop.closed = true;
    const QString other = dir.filePath("loop.json");
    {
        TraceWindow w;
        w.setState(loop, "Set");
        QVERIFY(w.saveTracing(other));
    }

    cw::testing::AnswerUser user;
    user.answers = {cw::AskUser::Unsaved(answer)};
    user.openWith = other;
    const QString saved = dir.filePath("mine.json");
    if (!saveFails) user.saveTo = saved;  // else the file dialog is cancelled
    TraceWindow w;
    w.setAskUser(&user);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setState(trefoilState(true), "Set");
    QVERIFY(w.hasUnsavedWork());

    if (byOpen)
        openTracingButton(w)->click();
    else
        w.close();
    QCOMPARE(user.asked, QStringList{"Trace"});
    const bool goesOn = answer == int(cw::AskUser::Unsaved::Discard) ||
                        (answer == int(cw::AskUser::Unsaved::Save) && !saveFails);
    QCOMPARE(w.isVisible(), byOpen || !goesOn);
    QCOMPARE(w.state(), goesOn && byOpen ? loop : trefoilState(true));
    // Closed with Discard, the window keeps its tracing, unsaved, until it is
    // opened again.
    const bool written = answer == int(cw::AskUser::Unsaved::Save) && !saveFails;
    QCOMPARE(w.hasUnsavedWork(), !written && !(goesOn && byOpen));
    QCOMPARE(QFileInfo::exists(saved), written);
    if (QFileInfo::exists(saved)) {
        TraceWindow back;
        QVERIFY(back.openTracing(saved));
        QCOMPARE(back.state(), trefoilState(true));
    }
}

// Nothing to lose, nothing asked: an empty window, a tracing as it was
// opened or saved, or undone back to that; a change after it is asked about.
void TestTraceWindow::onlyUnsavedWorkIsAskedAbout() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    cw::testing::AnswerUser user;
    TraceWindow w;
    w.setAskUser(&user);
    auto closesWithoutAsking = [&] {
        w.show();
        const int before = int(user.asked.size());
        const bool closed = w.close();
        return closed && int(user.asked.size()) == before;
    };
    QVERIFY(closesWithoutAsking());  // empty
    w.setState(trefoilState(false), "Set");
    QVERIFY(w.saveTracing(dir.filePath("a.json")));
    QVERIFY(closesWithoutAsking());
    w.setState(trefoilState(true), "Weave");
    QVERIFY(w.hasUnsavedWork());
    undoStackOf(w)->undo();
    QVERIFY(closesWithoutAsking());
    TraceWindow opened;
    opened.setAskUser(&user);
    QVERIFY(opened.openTracing(dir.filePath("a.json")));
    QVERIFY(!opened.hasUnsavedWork());
    undoStackOf(opened)->undo();  // back to the empty window
    QVERIFY(!opened.hasUnsavedWork());
    undoStackOf(opened)->redo();
    opened.setState(trefoilState(true), "Weave");
    opened.show();
    QVERIFY(!opened.close());  // asked, and cancelled
    QCOMPARE(user.asked, QStringList{"Trace"});
    QVERIFY(opened.isVisible());
}

namespace {

// What Qt prints while a test runs, so that a test can fail on a warning
// such as an ambiguous shortcut.
QStringList printed;
QtMessageHandler previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    printed << text;
    if (previousHandler) previousHandler(type, context, text);
}

QPushButton* saveTracingButton(TraceWindow& w) { return cw::testing::child<QPushButton>(w, "saveTracingButton"); }

// The distance from p to the nearest point of the rectangle (0 inside it).
double distanceToRect(QPointF p, const QRectF& r) {
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

// The least distance between the segment a-b and the rectangle, sampled
// every tenth of a pixel along the segment.
double segmentToRect(QPointF a, QPointF b, const QRectF& r) {
    const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x() - a.x(), b.y() - a.y()) * 10)));
    double least = 1e300;
    for (int k = 0; k <= steps; ++k) least = std::min(least, distanceToRect(a + (b - a) * (double(k) / steps), r));
    return least;
}

}  // namespace

// Both redo keys redo wherever the focus is, and Qt finds no key bound twice.
void TestTraceWindow::redoKeysAreNotAmbiguous_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");  // canvas, window or sequence (the read-only line)
    const int ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    for (const QString focus : {"canvas", "window", "sequence"}) {
        QTest::addRow("Ctrl+Shift+Z, %s", qPrintable(focus)) << int(Qt::Key_Z) << ctrlShift << focus;
        QTest::addRow("Ctrl+Y, %s", qPrintable(focus)) << int(Qt::Key_Y) << ctrl << focus;
    }
}

void TestTraceWindow::redoKeysAreNotAmbiguous() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));  // keys reach the window's shortcuts only when it is active
    w.setState(trefoilState(false), "Set");
    w.setState(trefoilState(true), "Weave");
    QWidget* target = focus == "canvas" ? canvasOf(w) : focus == "window" ? static_cast<QWidget*>(&w)
                                                                           : cw::testing::child<QLineEdit>(w, "sequence");
    QVERIFY(target);
    target->setFocus();
    printed.clear();
    previousHandler = qInstallMessageHandler(keepMessage);
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    const TraceWindow::State undone = w.state();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    qInstallMessageHandler(previousHandler);
    QCOMPARE(undone, trefoilState(false));
    QCOMPARE(w.state(), trefoilState(true));
    QVERIFY2(printed.filter("Ambiguous shortcut").isEmpty(), qPrintable(printed.join('\n')));
}

// A key bound twice in one window is ambiguous and does nothing, whichever
// keys the desktop adds to redo.
void TestTraceWindow::everyKeyIsBoundOnce() {
    TraceWindow w;
    QList<QKeySequence> keys;
    for (const QAction* a : w.findChildren<QAction*>()) keys += a->shortcuts();
    for (const QShortcut* s : w.findChildren<QShortcut*>()) keys += s->keys();
    QVERIFY(keys.contains(QKeySequence("Ctrl+Shift+Z")));
    QVERIFY(keys.contains(QKeySequence("Ctrl+Y")));
    QVERIFY(keys.contains(QKeySequence("Ctrl+S")));
    for (const QKeySequence& k : keys) QVERIFY2(keys.count(k) == 1, qPrintable(k.toString()));
}

// Save tracing... and Ctrl+S: a name typed without an extension gets .json,
// so that Open tracing... lists it; one with its own extension keeps it.
void TestTraceWindow::savedNamesGetTheExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("byKey");  // Ctrl+S, else the button
    QTest::newRow("no extension") << "loop" << "loop.json" << false;
    QTest::newRow("no extension, Ctrl+S") << "loop" << "loop.json" << true;
    QTest::newRow("a dot alone") << "loop." << "loop.json" << false;
    QTest::newRow(".json") << "loop.json" << "loop.json" << true;
    QTest::newRow("another extension") << "loop.trace" << "loop.trace" << false;
    QTest::newRow("a dot in the folder only") << "old.work/loop" << "old.work/loop.json" << true;
}

void TestTraceWindow::savedNamesGetTheExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, byKey);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("old.work"));
    cw::testing::AnswerUser user;
    user.saveTo = dir.filePath(typed);
    TraceWindow w;
    w.setAskUser(&user);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.setState(trefoilState(true), "Set");
    if (byKey) QTest::keyClick(canvasOf(w), Qt::Key_S, Qt::ControlModifier);
    else saveTracingButton(w)->click();
    QCOMPARE(user.pathsAsked, 1);
    QStringList files;
    for (const QFileInfo& f : QDir(dir.path()).entryInfoList(QDir::Files))
        files << f.fileName();
    for (const QFileInfo& f : QDir(dir.filePath("old.work")).entryInfoList(QDir::Files))
        files << "old.work/" + f.fileName();
    QCOMPARE(files, QStringList{written});
    QVERIFY(!w.hasUnsavedWork());
    TraceWindow back;
    QVERIFY(back.openTracing(dir.filePath(written)));
    QCOMPARE(back.state(), trefoilState(true));
}

// A point of the string lying on a crossing: the crossing's number always
// sets the crossing, and so does a click on the crossing nearer it than the
// point; a click on the point (nearer it) still takes the point.
void TestTraceWindow::crossingWithAPointOnItCanBeSet_data() {
    QTest::addColumn<double>("offset");      // pixels from the crossing to the point, along the strand
    QTest::addColumn<double>("pointClick");  // pixels beyond the point (away from the crossing) clicked to take it
    QTest::newRow("a fraction of a pixel off") << 0.3 << 2.5;
    QTest::newRow("on the marker") << 2.5 << 0.0;
    QTest::newRow("at the edge of the marker") << 5.0 << 0.0;
}

void TestTraceWindow::crossingWithAPointOnItCanBeSet() {
    QFETCH(double, offset);
    QFETCH(double, pointClick);
    TraceWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A point put on segment 0 beside its crossing, as a freehand stroke leaves one.
    TraceWindow::State s = trefoilState(false);
    w.setState(s, "Set");
    const auto first = w.traced().crossings[0];
    const Vec a = kTrefoil[0], b = kTrefoil[1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const Vec dir{(b.x - a.x) / len, (b.y - a.y) / len};
    const Vec on{first.at.x + offset * dir.x, first.at.y + offset * dir.y};
    s.points.insert(s.points.begin() + 1, on);
    w.setState(s, "Point on the crossing");
    QVERIFY(w.traced().problems.empty());
    QCOMPARE(w.traced().crossings.size(), size_t{3});
    const int count = undoStackOf(w)->count();
    QCOMPARE(w.labels().size(), size_t{3});
    const QRectF label = w.labels()[0].rect;
    QVERIFY(w.labels()[0].clear);

    // Its number: first pass over, then second pass over, without a point added.
    QTest::mouseClick(canvasOf(w), Qt::LeftButton, {}, label.center().toPoint());
    QCOMPARE(w.traced().crossings[0].weave, cw::tracing::Weave::FirstOver);
    QTest::mouseClick(canvasOf(w), Qt::LeftButton, {}, w.labels()[0].rect.center().toPoint());
    QCOMPARE(w.traced().crossings[0].weave, cw::tracing::Weave::SecondOver);
    QCOMPARE(w.state().points.size(), s.points.size());
    QCOMPARE(undoStackOf(w)->count(), count + 2);
    // The crossing itself, where it is nearer than the point.
    if (offset >= 1.5) {
        click(w, w.traced().crossings[0].at);
        QCOMPARE(w.traced().crossings[0].weave, cw::tracing::Weave::Unknown);
        QCOMPARE(undoStackOf(w)->count(), count + 3);
    }
    // The point: selected (no step of its own), then Delete removes it.
    const int steps = undoStackOf(w)->count();
    click(w, {on.x + pointClick * dir.x, on.y + pointClick * dir.y});
    QCOMPARE(undoStackOf(w)->count(), steps);
    QTest::keyClick(canvasOf(w), Qt::Key_Delete);
    QCOMPARE(w.state().points.size(), kTrefoil.size());
    QCOMPARE(undoStackOf(w)->count(), steps + 1);
}

// At every zoom each crossing's number keeps off the string, the dots and
// the other numbers, sits beside its own crossing, is painted where it is
// placed, and keeps one readable size on the screen.
void TestTraceWindow::labelsKeepOffTheStringAtEveryZoom_data() {
    QTest::addColumn<double>("zoom");
    for (const double zoom : {0.6, 1.0, 2.5, 4.0}) QTest::addRow("zoom %g", zoom) << zoom;
}

void TestTraceWindow::labelsKeepOffTheStringAtEveryZoom() {
    QFETCH(double, zoom);
    constexpr double kReadablePixels = 12;
    TraceWindow w;
    w.resize(900, 760);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TraceWindow::State s = trefoilState(true);
    s.over.pop_back();  // one crossing not known
    w.setState(s, "Set");
    w.fit();
    const double fitted = w.toScreen({1, 0}).x() - w.toScreen({0, 0}).x();
    w.zoomBy(zoom);
    QVERIFY(std::abs(w.toScreen({1, 0}).x() - w.toScreen({0, 0}).x() - fitted * zoom) < 1e-9);
    const auto labels = w.labels();
    QCOMPARE(labels.size(), w.traced().crossings.size());
    const QImage shown = canvasOf(w)->grab().toImage();
    const int n = static_cast<int>(s.points.size());
    for (size_t k = 0; k < labels.size(); ++k) {
        const auto& l = labels[k];
        QCOMPARE(l.crossing, int(k));
        QVERIFY(l.clear);
        QVERIFY2(l.pixelSize >= kReadablePixels, qPrintable(QString::number(l.pixelSize)));
        QVERIFY(l.rect.height() >= l.pixelSize * 0.6);
        for (int seg = 0; seg < n; ++seg) {
            const QPointF a = w.toScreen(s.points[size_t(seg)]), b = w.toScreen(s.points[size_t((seg + 1) % n)]);
            QVERIFY2(segmentToRect(a, b, l.rect) > 1.25, qPrintable(QString("label %1, segment %2").arg(k).arg(seg)));
        }
        for (const Vec p : s.points) QVERIFY(distanceToRect(w.toScreen(p), l.rect) > 3.5);
        for (size_t j = 0; j < k; ++j) QVERIFY(!l.rect.intersects(labels[j].rect));
        const QPointF at = w.toScreen(w.traced().crossings[k].at);
        QVERIFY2(distanceToRect(at, l.rect) <= 5 * l.rect.height(), qPrintable(QString::number(distanceToRect(at, l.rect))));
        // Painted there: the number's colour inside its box, when on the canvas.
        if (!QRectF(shown.rect()).contains(l.rect)) continue;
        int coloured = 0;
        const QRect box = l.rect.toAlignedRect();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                coloured += c.red() > 150 && c.green() < 110 && c.blue() < 60;
            }
        QVERIFY2(coloured >= 10, qPrintable(QString("label %1: %2 pixels").arg(k).arg(coloured)));
    }
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [&](const auto& l) { return QRectF(shown.rect()).contains(l.rect); }));
}

QTEST_MAIN(TestTraceWindow)
#include "test_trace_window.moc"
