// The Trace window: the user lays the string over a picture of the figure
// as a closed polyline; the crossings are found and numbered as the string
// first meets them, the user says which pass is over at each, and the
// sequence goes to the Input memo. The tracing itself is a TraceModel that
// the window and its canvas share; the edits are values (tracing/tracing_edit.h).
// "Find the string" asks the string finder (vision/autotrace.h) for the
// whole string in the picture, or in a rectangle of it dragged with Shift.
#pragma once

#include "tracing/tracing_edit.h"
#include "ui/trace_canvas.h"
#include "ui/trace_labels.h"
#include "vision/autotrace.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QCheckBox;
class QCloseEvent;
class QAction;

namespace cw {

class AskUser;
class TraceCanvas;
class TraceFinder;
class TraceModel;

// The controls are named: "canvas", "sequence" (the read-only line),
// "status", "useButton", "lookalikesButton", "openPictureButton",
// "opacitySlider", "fitButton", "freehandBox", "undoButton", "redoButton",
// "openTracingButton", "saveTracingButton", "findButton"; the undo stack
// "undoStack"; the action behind "findButton" (Ctrl+F) "findAction".
class TraceWindow : public QWidget {
    Q_OBJECT

public:
    // The most crossings a sequence may have to be used.
    static constexpr int kMaxCrossings = tracing::kMaxUsableCrossings;

    // What the user edits; every change of it is one step of the undo stack.
    using State = tracing::TraceState;
    // A crossing's number as the canvas paints it (see TraceLabel).
    using Label = TraceLabel;

    // An empty tracing, no picture.
    explicit TraceWindow(QWidget* parent = nullptr);
    ~TraceWindow() override;  // a search still running is cancelled first

    const State& state() const;
    // The crossings, problems and sequence of the current state.
    const tracing::Tracing& traced() const;
    // The sequence as shown (`?n` at crossings not known).
    QString sequenceText() const;
    // Why "Use sequence" is disabled, or what it will use.
    QString reason() const;
    bool canUse() const;

    // Where a point of the picture is on the canvas, and back.
    QPointF toScreen(tracing::Vec p) const;
    tracing::Vec toWorld(QPointF p) const;

    // The numbers of the current crossings at the current zoom and pan, one
    // per crossing in label order. Placed off the strands, the points and
    // the arrow, each in a sector beside its own crossing, at one size on
    // the screen whatever the zoom; placed again when the string or the
    // zoom changes.
    std::vector<Label> labels() const;

    // The backdrop; false (with the reason shown) when it cannot be read.
    bool openPicture(const QString& path);
    const QImage& picture() const;
    // A tracing file; the tracing opened or saved counts as saved until it
    // is changed. False, with the reason shown and nothing changed, when
    // the file cannot be read or its tracing is refused.
    bool openTracing(const QString& path);
    // False, with the reason shown, when the file cannot be written.
    bool saveTracing(const QString& path);

    // Whether there is a tracing that was never saved, or was changed since
    // it was opened or saved (an empty one holds no work).
    bool hasUnsavedWork() const;
    // With unsaved work, asks whether to save it (Save, Discard, Cancel) and
    // acts; true when it is fine to go on (saved, discarded or none).
    bool maybeSave();
    // Who is asked about unsaved work and for file names; null: the real
    // boxes and dialogs. The window does not own it.
    void setAskUser(AskUser* ask) { ask_ = ask; }
    // Replaces the whole state as one undoable step (none when it is the
    // state already).
    void setState(const State& s, const QString& what);
    // Freehand drawing on or off (the Freehand box follows).
    void setFreehand(bool on);
    // The picture's opacity, 0..100 (the slider follows).
    void setOpacity(int percent);

    // "Find the string": looks for the string in the whole picture, or only
    // in `region` (in the tracing's units, clipped to the picture), on a
    // worker; `findEnded` comes when it is done. Found: the string replaces
    // the tracing as one undoable step. Not found: the tracing stays, the
    // places are ringed on the canvas with their reasons, and the status
    // line says what to do. False, with the reason in the status line and
    // nothing started, when there is no picture, a search runs already or
    // the region lies outside the picture.
    bool findString(std::optional<QRectF> region = std::nullopt);
    // Whether a search runs; its progress box (null until it has run for a
    // while) and the means to stop it (nothing then changes).
    bool finding() const;
    QWidget* findProgressBox() const;
    void cancelFind();
    // The places ringed after a search that found no string (cleared by the
    // next change of the tracing or the next search).
    const std::vector<TraceTrouble>& troubles() const;

public slots:
    // Shows the whole picture and string.
    void fit();
    // Zooms by `factor` about the canvas's centre.
    void zoomBy(double factor);

signals:
    // "Use sequence": the sequence, terms separated by single spaces.
    void useSequence(const QString& sequenceText);
    // "Look-alikes...": the sequence with the crossings not known marked `?n`.
    void lookalikes(const QString& sequenceWithMarks);
    // A search started by findString ended (found, not found or cancelled).
    void findEnded();

protected:
    // Closing asks first when the tracing has unsaved work.
    void closeEvent(QCloseEvent* event) override;

private:
    // The sequence line, the buttons and the status line, after a change.
    void updateControls();

    // A search's result taken into the window (see findString).
    void takeFound(const vision::AutotraceResult& result);
    // The status line in red.
    void showTrouble(const QString& text);

    void choosePicture();
    void chooseOpenTracing();
    // Asks for a file and saves the tracing there; false when cancelled or
    // not saved.
    bool chooseSaveTracing();
    AskUser& ask() const;

    TraceModel* model_ = nullptr;
    TraceCanvas* canvas_ = nullptr;
    QString picturePath_;

    QLabel* status_ = nullptr;
    QLineEdit* sequence_ = nullptr;
    QPushButton* useButton_ = nullptr;
    QPushButton* lookalikesButton_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QCheckBox* freehandBox_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QAction* findAction_ = nullptr;
    TraceFinder* finder_ = nullptr;
    // Grows with every picture opened, so that a search's result is taken
    // only for the picture it was looked for in.
    int pictureSerial_ = 0;
    int findSerial_ = -1;
    AskUser* ask_ = nullptr;
};

}  // namespace cw
