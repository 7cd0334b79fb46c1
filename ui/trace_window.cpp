// The Trace window: its controls, undo and redo, zoom keys, the picture and
// the tracing files, "Find the string", and the question before unsaved work
// is lost; the canvas (ui/trace_canvas.*) paints and edits the shared
// TraceModel, the finder (ui/trace_find.*) runs the search beside the window.
#include "ui/trace_window.h"

#include "tracing/tracing_file.h"
#include "ui/ask_user.h"
#include "ui/trace_canvas.h"
#include "ui/trace_find.h"
#include "ui/trace_model.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace cw {

namespace {

// The picture's opacity when the window opens, in percent.
constexpr int kStartOpacity = 60;

// The path a tracing is saved under: a name typed without an extension
// gets ".json" (what the Open dialog lists); another extension is kept.
QString tracingPath(const QString& typed) {
    // An empty path (a cancelled dialog) stays empty, so nothing is saved; "knot" and "knot." both
    // become "knot.json", while "knot.txt" is kept as it is (QFileInfo gives "knot." no suffix).
    if (typed.isEmpty() || !QFileInfo(typed).suffix().isEmpty()) return typed;
    return typed + (typed.endsWith('.') ? "json" : ".json");
}

// What the Find button's tooltip says, with or without a picture.
const char* const kFindTip =
    "Find the whole string in the picture (%1); Shift+drag on the picture to look only inside a rectangle";
// Used both as the Find button's tooltip and as the status line when a search is asked for without
// a picture.
const char* const kFindNoPicture = "Open a picture first: the string is found in the picture";

// The pixels of `picture` that `region` (in the tracing's units) covers,
// clipped to the picture; empty when none.
vision::Region pixelsUnder(const QRectF& region, const QImage& picture) {
    // Floor on the near sides and ceil on the far sides take every pixel the rectangle touches: at
    // ratio 2, left 10.3 and right 50.2 give x0 20 and x1 101; a rectangle wholly outside the
    // picture gives a width or height of 0, which findString refuses.
    const double ratio = picture.devicePixelRatio();
    const int x0 = std::max(0, static_cast<int>(std::floor(region.left() * ratio)));
    const int y0 = std::max(0, static_cast<int>(std::floor(region.top() * ratio)));
    const int x1 = std::min(picture.width(), static_cast<int>(std::ceil(region.right() * ratio)));
    const int y1 = std::min(picture.height(), static_cast<int>(std::ceil(region.bottom() * ratio)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

// Qt::Window makes it a window of its own though it has a parent.
TraceWindow::TraceWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Trace");
    resize(900, 760);
    // Made before the canvas, which takes the model by reference.
    model_ = new TraceModel(this);
    QUndoStack* undo = model_->undoStack();

    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    auto* openPicture = new QPushButton("Open &picture...", this);
    opacitySlider_ = new QSlider(Qt::Horizontal, this);
    opacitySlider_->setRange(0, 100);
    // Set before valueChanged is connected below, so nothing passes it on; the canvas gets the
    // same opacity directly after it is made.
    opacitySlider_->setValue(kStartOpacity);
    opacitySlider_->setMaximumWidth(120);
    opacitySlider_->setToolTip("Opacity of the picture");
    auto* fitButton = new QPushButton("&Fit", this);
    freehandBox_ = new QCheckBox("Freehan&d", this);
    findButton_ = new QPushButton("Fi&nd the string", this);
    auto* openTracingButton = new QPushButton("&Open tracing...", this);
    auto* saveTracingButton = new QPushButton("&Save tracing...", this);
    auto* undoButton = new QPushButton("Undo", this);
    auto* redoButton = new QPushButton("Redo", this);
    tools->addWidget(openPicture);
    tools->addWidget(new QLabel("Opacity", this));
    tools->addWidget(opacitySlider_);
    tools->addWidget(fitButton);
    tools->addWidget(freehandBox_);
    tools->addWidget(findButton_);
    tools->addStretch(1);
    tools->addWidget(undoButton);
    tools->addWidget(redoButton);
    tools->addWidget(openTracingButton);
    tools->addWidget(saveTracingButton);
    layout->addLayout(tools);

    canvas_ = new TraceCanvas(*model_, this);
    canvas_->setOpacity(kStartOpacity / 100.0);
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

    // Actions made by the stack enable and disable themselves with it and carry the name of the
    // step they would undo or redo.
    QAction* undoAction = undo->createUndoAction(this, "Undo");
    undoAction->setShortcut(QKeySequence::Undo);
    QAction* redoAction = undo->createRedoAction(this, "Redo");
    // Ctrl+Shift+Z and Ctrl+Y, and the desktop's own keys; each key once, or
    // it is an ambiguous shortcut and does nothing.
    QList<QKeySequence> redoKeys = {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")};
    for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redoKeys.contains(k)) redoKeys.push_back(k);
    // Any of these keys triggers redo; the desktop's bindings are added only where they are not in
    // the list already.
    redoAction->setShortcuts(redoKeys);
    addAction(undoAction);
    addAction(redoAction);
    // The keys work wherever the focus is inside this window, not only on one widget.
    for (QAction* a : {undoAction, redoAction}) a->setShortcutContext(Qt::WindowShortcut);
    connect(undoButton, &QPushButton::clicked, undo, &QUndoStack::undo);
    connect(redoButton, &QPushButton::clicked, undo, &QUndoStack::redo);
    connect(undo, &QUndoStack::canUndoChanged, undoButton, &QWidget::setEnabled);
    connect(undo, &QUndoStack::canRedoChanged, redoButton, &QWidget::setEnabled);
    // canUndoChanged and canRedoChanged come only on a change, and the stack starts empty, so the
    // buttons start disabled.
    undoButton->setEnabled(false);
    redoButton->setEnabled(false);

    // The desktop's zoom-in keys plus Ctrl+= and Ctrl++, each once; 1.25 and 0.8 multiply to 1, so
    // zooming in and then out returns to the same zoom.
    QList<QKeySequence> zoomInKeys = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    for (const QKeySequence& k : {QKeySequence("Ctrl+="), QKeySequence("Ctrl++")})
        if (!zoomInKeys.contains(k)) zoomInKeys.push_back(k);
    for (const QKeySequence& k : zoomInKeys)
        connect(new QShortcut(k, this), &QShortcut::activated, this, [this] { zoomBy(1.25); });
    connect(new QShortcut(QKeySequence(QKeySequence::ZoomOut), this), &QShortcut::activated, this,
            [this] { zoomBy(0.8); });

    // Parented to the window but deleted by the destructor, which first disconnects it.
    finder_ = new TraceFinder(this);
    findAction_ = new QAction("Find the string", this);
    findAction_->setShortcut(QKeySequence("Ctrl+F"));
    findAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(findAction_);
    connect(findAction_, &QAction::triggered, this, [this] { findString(); });
    // The button only triggers the action, so button, Ctrl+F and menu all go through the same
    // handler.
    connect(findButton_, &QPushButton::clicked, findAction_, &QAction::trigger);
    connect(finder_, &TraceFinder::finished, this, &TraceWindow::takeFound);
    // A rectangle chosen on the canvas starts a search limited to it, in the tracing's units.
    canvas_->setRegionChosen([this](QRectF region) { findString(region); });

    connect(openPicture, &QPushButton::clicked, this, [this] { choosePicture(); });
    connect(opacitySlider_, &QSlider::valueChanged, this, [this](int v) { setOpacity(v); });
    connect(fitButton, &QPushButton::clicked, this, &TraceWindow::fit);
    connect(freehandBox_, &QCheckBox::toggled, this, [this](bool on) { canvas_->setFreehand(on); });
    connect(openTracingButton, &QPushButton::clicked, this, [this] { chooseOpenTracing(); });
    connect(saveTracingButton, &QPushButton::clicked, this, [this] { chooseSaveTracing(); });
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, [this] { chooseSaveTracing(); });
    saveTracingButton->setToolTip(
        QString("Save the tracing (%1)").arg(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)));
    // The sequence is sent only if it is usable at the moment of the click.
    connect(useButton_, &QPushButton::clicked, this, [this] {
        if (canUse()) emit useSequence(sequenceText());
    });
    connect(lookalikesButton_, &QPushButton::clicked, this, [this] {
        if (lookalikesButton_->isEnabled()) emit lookalikes(sequenceText());
    });
    // Every change of the model, undo and redo included, refreshes the sequence, the status and
    // the buttons.
    connect(model_, &TraceModel::changed, this, &TraceWindow::updateControls);
    // The controls by name, for whoever drives the window.
    const std::pair<QObject*, const char*> names[] = {{openPicture, "openPictureButton"},
                                                      {opacitySlider_, "opacitySlider"},
                                                      {fitButton, "fitButton"},
                                                      {freehandBox_, "freehandBox"},
                                                      {findButton_, "findButton"},
                                                      {findAction_, "findAction"},
                                                      {undoButton, "undoButton"},
                                                      {redoButton, "redoButton"},
                                                      {openTracingButton, "openTracingButton"},
                                                      {saveTracingButton, "saveTracingButton"},
                                                      {sequence_, "sequence"},
                                                      {status_, "status"},
                                                      {useButton_, "useButton"},
                                                      {lookalikesButton_, "lookalikesButton"}};
    // The names let the controls be looked up with findChild.
    for (const auto& [object, name] : names) object->setObjectName(QString::fromLatin1(name));
    // Puts the controls in the state of the empty model and the missing picture before the window
    // first shows.
    updateControls();
}

TraceWindow::~TraceWindow() {
    // The finder waits for its search; nothing of it reaches the window.
    finder_->disconnect(this);
    // Deleting the finder cancels a running search and waits for it; disconnecting first keeps a
    // late finished() from reaching takeFound on a half-destroyed window.
    delete finder_;
    // finding(), findProgressBox() and cancelFind() test for null, so they stay usable after this.
    finder_ = nullptr;
}

const TraceWindow::State& TraceWindow::state() const { return model_->state(); }

const tracing::Tracing& TraceWindow::traced() const { return model_->traced(); }

QPointF TraceWindow::toScreen(tracing::Vec p) const { return canvas_->toScreen(p); }

tracing::Vec TraceWindow::toWorld(QPointF p) const { return canvas_->toWorld(p); }

std::vector<TraceWindow::Label> TraceWindow::labels() const { return canvas_->labels(); }

const QImage& TraceWindow::picture() const { return canvas_->picture(); }

QString TraceWindow::sequenceText() const { return QString::fromStdString(traced().sequence()); }

bool TraceWindow::canUse() const { return tracing::usable(state(), traced()); }

QString TraceWindow::reason() const { return QString::fromStdString(tracing::statusLine(state(), traced())); }

void TraceWindow::updateControls() {
    // The sequence is shown only for a closed loop; an open string shows the placeholder.
    sequence_->setText(state().closed ? sequenceText() : QString());
    const bool ok = canUse();
    useButton_->setEnabled(ok);
    lookalikesButton_->setEnabled(tracing::markedUsable(state(), traced()));
    const QString why = reason();
    status_->setText(why);
    // Red only while the tracing has problems; an empty style sheet gives back the default colour.
    status_->setStyleSheet(traced().problems.empty() ? QString() : QString("color: #c00000"));
    useButton_->setToolTip(ok ? QString("Put the sequence into the Input memo") : why);
    // Find is off while there is no picture or while a search runs, which is why findString and
    // takeFound both call updateControls.
    const bool canFind = !picture().isNull() && !finding();
    findAction_->setEnabled(canFind);
    findButton_->setEnabled(canFind);
    findButton_->setToolTip(picture().isNull()
                                ? QString(kFindNoPicture)
                                : QString(kFindTip).arg(findAction_->shortcut().toString(QKeySequence::NativeText)));
}

void TraceWindow::showTrouble(const QString& text) {
    status_->setText(text);
    status_->setStyleSheet("color: #c00000");
}

bool TraceWindow::finding() const { return finder_ && finder_->running(); }

QWidget* TraceWindow::findProgressBox() const { return finder_ ? finder_->progressBox() : nullptr; }

void TraceWindow::cancelFind() {
    if (finder_) finder_->cancel();
}

const std::vector<TraceTrouble>& TraceWindow::troubles() const { return canvas_->troubles(); }

// Refuses with a reason when there is no picture, silently while a search runs, and with a reason
// when the rectangle covers no pixel.
bool TraceWindow::findString(std::optional<QRectF> region) {
    if (picture().isNull()) {
        showTrouble(kFindNoPicture);
        return false;
    }
    if (finding()) return false;
    std::optional<vision::Region> pixels;
    if (region) {
        pixels = pixelsUnder(*region, picture());
        if (pixels->width <= 0 || pixels->height <= 0) {
            showTrouble("The rectangle lies outside the picture: drag it over the figure");
            return false;
        }
    }
    // Rings from an earlier failed search are taken away before the new search begins.
    canvas_->setTroubles({});
    if (!finder_->start(picture(), pixels)) return false;
    // Remembers which picture the search ran on, so takeFound can drop a result that belongs to a
    // picture opened since.
    findSerial_ = pictureSerial_;
    // Called once the finder runs, so Find is disabled; the status is set after it because
    // updateControls writes its own reason there.
    updateControls();
    status_->setText("Finding the string...");
    status_->setStyleSheet(QString());
    return true;
}

void TraceWindow::takeFound(const vision::AutotraceResult& result) {
    // The finder is no longer running when finished() comes, so this turns Find back on and puts
    // back the usual status; each branch then writes over the status.
    updateControls();
    // A result for an earlier picture is dropped whatever it holds, as its points belong to that
    // picture.
    if (findSerial_ != pictureSerial_) {
        showTrouble("Another picture was opened while the string was being found: the tracing is as it was");
    } else if (result.cancelled) {
        status_->setText("Finding the string was cancelled: the tracing is as it was");
    } else if (result.found) {
        // The finder's points are in the picture's pixels; the tracing's
        // units are the picture's as the canvas shows it.
        const double ratio = picture().devicePixelRatio();
        State s = result.proposal;
        // Picture pixels to tracing units: at ratio 2 the finder's point (200, 100) becomes (100,
        // 50).
        for (tracing::Vec& p : s.points) p = {p.x / ratio, p.y / ratio};
        // One undoable step; its changed() runs updateControls, so the finder's message is written
        // after it to stay on the status line.
        setState(s, "Find the string");
        const QString message = QString::fromStdString(result.message);
        if (!message.isEmpty()) status_->setText(message);
    } else {
        const double ratio = picture().devicePixelRatio();
        // The finder's trouble spots become rings on the canvas, in the tracing's units by the
        // same division.
        std::vector<TraceTrouble> rings;
        for (const vision::Trouble& t : result.troubles)
            rings.push_back({{t.x / ratio, t.y / ratio}, QString::fromStdString(t.reason)});
        canvas_->setTroubles(std::move(rings));
        showTrouble(result.message.empty() ? QString("No closed string found") : QString::fromStdString(result.message));
    }
    // Comes in every case, the dropped and cancelled results included.
    emit findEnded();
}

void TraceWindow::setState(const State& s, const QString& what) { model_->setState(s, what); }

void TraceWindow::setFreehand(bool on) { freehandBox_->setChecked(on); }

void TraceWindow::setOpacity(int percent) {
    // The canvas always gets 0 to 1; setting 150 gives the canvas 1.0 while the slider clamps the
    // value to 100, emits 100, and the second call finds the slider equal and stops.
    canvas_->setOpacity(std::clamp(percent, 0, 100) / 100.0);
    // Only when different, so the slider's own valueChanged does not call this again and again.
    if (opacitySlider_->value() != percent) opacitySlider_->setValue(percent);
}

void TraceWindow::zoomBy(double factor) { canvas_->zoomBy(factor); }

void TraceWindow::fit() { canvas_->fit(); }

bool TraceWindow::openPicture(const QString& path) {
    QImageReader reader(path);
    // A format the reader cannot tell is not refused here; read() then decides, and its error
    // string is shown on failure.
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
    canvas_->setPicture(image);
    // A new serial makes takeFound drop the result of a search still running on the old picture.
    ++pictureSerial_;
    picturePath_ = QFileInfo(path).absoluteFilePath();
    updateControls();
    // The new picture is fitted to the canvas after it replaces the old one.
    fit();
    return true;
}

bool TraceWindow::openTracing(const QString& path) {
    // QFile::encodeName gives the path in the local 8-bit encoding for the file layer.
    const tracing::ReadResult r = tracing::readTracing(QFile::encodeName(path).toStdString());
    auto refuse = [&](const std::string& why) {
        status_->setText("Cannot open " + path + ": " + QString::fromStdString(why));
        status_->setStyleSheet("color: #c00000");
        return false;
    };
    if (!r.ok) return refuse(r.error);
    State s;
    s.points = r.file.points;
    // The file holds no closed flag; three or more points are read as a closed loop, which is what
    // saveTracing tells the user for an open one.
    s.closed = s.points.size() >= 3;
    s.over = r.file.over;
    // A bad coordinate refuses the whole file; other problems are accepted and shown on the status
    // line like any tracing's.
    const tracing::Tracing t = tracing::trace(s.points, s.over, s.closed);
    if (!t.problems.empty() && t.problems.front().kind == tracing::ProblemKind::BadCoordinate)
        return refuse(t.problems.front().reason);
    // The over choices are checked only when the tracing has no problems.
    if (t.problems.empty())
        if (auto bad = tracing::checkOver(t, s.over)) return refuse(*bad);
    if (!r.file.image.empty()) {
        // The picture's path is read relative to the tracing file's folder, the way saveTracing
        // writes it.
        const QString image = QFileInfo(path).dir().filePath(QString::fromStdString(r.file.image));
        if (!openPicture(image)) {
            // When the picture cannot be opened, the old picture is cleared and the serial raised,
            // so no earlier picture stands under the tracing and a running search's result is
            // dropped.
            canvas_->setPicture(QImage());
            ++pictureSerial_;
        }
    }
    // Opening is one undoable step, and marking it clean makes the opened tracing count as saved.
    setState(s, "Open tracing");
    model_->undoStack()->setClean();  // as the file holds it
    fit();
    return true;
}

bool TraceWindow::saveTracing(const QString& path) {
    tracing::TracingFile f;
    f.points = state().points;
    f.over = state().over;
    // A picture path is written only when the shown picture came from a file, relative to the
    // tracing's folder.
    if (!picturePath_.isEmpty() && !picture().isNull())
        f.image = QFileInfo(path).absoluteDir().relativeFilePath(picturePath_).toStdString();
    std::string error;
    if (!tracing::writeTracing(QFile::encodeName(path).toStdString(), f, error)) {
        status_->setText(QString::fromStdString(error));
        return false;
    }
    status_->setText("Saved " + path + (state().closed ? QString() : QString(" (the loop closes when it is opened)")));
    // From here the window asks about unsaved work only after another edit.
    model_->undoStack()->setClean();
    return true;
}

// An empty tracing never counts as unsaved, even when edits emptied it.
bool TraceWindow::hasUnsavedWork() const { return !model_->undoStack()->isClean() && !state().points.empty(); }

// A replaced AskUser is used when one is set, else the real dialogs.
AskUser& TraceWindow::ask() const { return ask_ ? *ask_ : AskUser::dialogs(); }

bool TraceWindow::maybeSave() {
    if (!hasUnsavedWork()) return true;
    switch (ask().unsavedWork(this, "Trace", "The tracing has unsaved changes. Save them?")) {
        // The answer is whether the save went through, so cancelling the file dialog keeps the
        // work and the window.
        case AskUser::Unsaved::Save: return chooseSaveTracing();
        case AskUser::Unsaved::Discard: return true;
        case AskUser::Unsaved::Cancel: break;
    }
    // Cancel, or any answer not listed, keeps the window open.
    return false;
}

void TraceWindow::closeEvent(QCloseEvent* event) {
    // Closing goes ahead only when nothing would be lost or the user chose to save or discard.
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

void TraceWindow::choosePicture() {
    const QString path = ask().openPath(this, "Open picture", "Pictures (*.png *.jpg *.jpeg *.bmp)");
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty()) openPicture(path);
}

void TraceWindow::chooseOpenTracing() {
    // Asks about unsaved work before the file dialog, so a cancel there leaves everything as it
    // was.
    if (!maybeSave()) return;
    const QString path = ask().openPath(this, "Open tracing", "Tracings (*.json);;All files (*)");
    if (!path.isEmpty()) openTracing(path);
}

bool TraceWindow::chooseSaveTracing() {
    const QString path = tracingPath(ask().savePath(this, "Save tracing", "tracing.json", "Tracings (*.json)"));
    // A cancelled dialog gives an empty path, which counts as not saved.
    return !path.isEmpty() && saveTracing(path);
}

}  // namespace cw
