// The Trace window: the user lays the string over a picture of the figure
// as a closed polyline; the crossings are found and numbered as the string
// first meets them, the user says which pass is over at each, and the
// sequence goes to the Input memo. The tracing itself is a TraceModel that
// the window and its canvas share; the edits are values (tracing/tracing_edit.h).
#pragma once

#include "tracing/tracing_edit.h"
#include "ui/trace_labels.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QCheckBox;
class QCloseEvent;

namespace cw {

class AskUser;
class TraceCanvas;
class TraceModel;

// The controls are named: "canvas", "sequence" (the read-only line),
// "status", "useButton", "lookalikesButton", "openPictureButton",
// "opacitySlider", "fitButton", "freehandBox", "undoButton", "redoButton",
// "openTracingButton", "saveTracingButton"; the undo stack "undoStack".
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

protected:
    // Closing asks first when the tracing has unsaved work.
    void closeEvent(QCloseEvent* event) override;

private:
    // The sequence line, the buttons and the status line, after a change.
    void updateControls();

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
    AskUser* ask_ = nullptr;
};

}  // namespace cw
