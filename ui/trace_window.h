// The Trace window: the user lays the string over a picture of the figure
// as a closed polyline; the crossings are found and numbered as the string
// first meets them, the user says which pass is over at each, and the
// sequence goes to the Input memo.
#pragma once

#include "tracing/geometry.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QCheckBox;
class QCloseEvent;
class QUndoStack;

namespace cw {

class AskUser;

class TraceCanvas;

class TraceWindow : public QWidget {
    Q_OBJECT

public:
    // The most crossings a sequence may have to be used.
    static constexpr int kMaxCrossings = 200;

    // What the user edits; every change of it is one step of the undo stack.
    struct State {
        std::vector<tracing::Vec> points;
        bool closed = false;
        std::vector<tracing::OverEntry> over;
        bool operator==(const State&) const = default;
    };

    explicit TraceWindow(QWidget* parent = nullptr);

    const State& state() const { return state_; }
    // The crossings, problems and sequence of the current state.
    const tracing::Tracing& traced() const { return traced_; }
    // The sequence as shown (`?n` at crossings not known).
    QString sequenceText() const;
    // Why "Use sequence" is disabled, or what it will use.
    QString reason() const;
    bool canUse() const;

    QUndoStack* undoStack() const { return undo_; }
    QWidget* canvas() const;
    QPushButton* useButton() const { return useButton_; }
    QPushButton* lookalikesButton() const { return lookalikesButton_; }

    // Where a point of the picture is on the canvas, and back.
    QPointF toScreen(tracing::Vec p) const;
    tracing::Vec toWorld(QPointF p) const;

    // A crossing's number as the canvas paints it: `crossing` indexes
    // traced().crossings; `rect` is the number's box on the canvas and
    // `pixelSize` its font size, both in screen pixels; `clear` is false
    // when no place beside the crossing kept off the strands.
    struct Label {
        int crossing = 0;
        QRectF rect;
        double pixelSize = 0;
        bool clear = true;
    };
    // The numbers of the current crossings at the current zoom and pan, one
    // per crossing in label order. Placed off the strands, the points and
    // the arrow, each in a sector beside its own crossing, at one size on
    // the screen whatever the zoom; placed again when the string or the
    // zoom changes.
    std::vector<Label> labels() const;

    // The backdrop; false (with the reason shown) when it cannot be read.
    bool openPicture(const QString& path);
    const QImage& picture() const { return picture_; }
    // A tracing file; the tracing opened or saved counts as saved until it
    // is changed.
    bool openTracing(const QString& path);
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
    // Replaces the whole state as one undoable step.
    void setState(const State& s, const QString& what);
    void setFreehand(bool on);
    void setOpacity(int percent);

public slots:
    void fit();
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
    friend class TraceCanvas;
    friend class StateCommand;

    // Sets the state without touching the undo stack.
    void apply(const State& s);
    void recompute();
    void updateControls();
    // The labels placed for the current state at the current zoom, pan left out.
    std::vector<Label> placeLabels() const;

    // Edits, each one undoable step.
    void addPoint(tracing::Vec p);
    void closeLoop();
    void insertPoint(int segment, tracing::Vec p);
    void deletePoint(int index);
    void cycleCrossing(int crossing);
    void appendStroke(const std::vector<tracing::Vec>& stroke, bool closeIt);
    // The over entries of `from`, carried to `to` through a map of old
    // segments to the new ones they became.
    static std::vector<tracing::OverEntry> carryOver(const std::vector<tracing::OverEntry>& over,
                                                     const std::vector<std::vector<int>>& segmentMap,
                                                     const State& to);

    void choosePicture();
    void chooseOpenTracing();
    // Asks for a file and saves the tracing there; false when cancelled or
    // not saved.
    bool chooseSaveTracing();
    AskUser& ask() const;

    State state_;
    tracing::Tracing traced_;
    int selected_ = -1;  // selected point
    bool freehand_ = false;
    QImage picture_;
    QString picturePath_;
    double opacity_ = 0.6;
    double zoom_ = 1.0;
    QPointF offset_{20, 20};
    // The labels as placed (pan left out), with the state's revision and the
    // zoom they were placed for.
    int revision_ = 0;
    mutable std::vector<Label> placed_;
    mutable int placedRevision_ = -1;
    mutable double placedZoom_ = 0;

    TraceCanvas* canvas_ = nullptr;
    QUndoStack* undo_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* sequence_ = nullptr;
    QPushButton* useButton_ = nullptr;
    QPushButton* lookalikesButton_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QCheckBox* freehandBox_ = nullptr;
    AskUser* ask_ = nullptr;
};

}  // namespace cw
