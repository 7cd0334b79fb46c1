// The Trace window: the user lays the string over a picture of the figure
// as a closed polyline; the crossings are found and numbered as the string
// first meets them, the user says which pass is over at each, and the
// sequence goes to the Input memo.
#pragma once

#include "tracing/geometry.h"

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
class QUndoStack;

namespace cw {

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

    // The backdrop; false (with the reason shown) when it cannot be read.
    bool openPicture(const QString& path);
    const QImage& picture() const { return picture_; }
    bool openTracing(const QString& path);
    bool saveTracing(const QString& path);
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

private:
    friend class TraceCanvas;
    friend class StateCommand;

    // Sets the state without touching the undo stack.
    void apply(const State& s);
    void recompute();
    void updateControls();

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
    void chooseSaveTracing();

    State state_;
    tracing::Tracing traced_;
    int selected_ = -1;  // selected point
    bool freehand_ = false;
    QImage picture_;
    QString picturePath_;
    double opacity_ = 0.6;
    double zoom_ = 1.0;
    QPointF offset_{20, 20};

    TraceCanvas* canvas_ = nullptr;
    QUndoStack* undo_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* sequence_ = nullptr;
    QPushButton* useButton_ = nullptr;
    QPushButton* lookalikesButton_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QCheckBox* freehandBox_ = nullptr;
};

}  // namespace cw
