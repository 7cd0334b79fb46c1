// The tracing the Trace window edits, shared by the window and its canvas:
// the state as a value with its tracing (crossings, problems, sequence), the
// selected point, and the undo stack; every edit is one undoable step made
// by the value edits of tracing/tracing_edit.h.
#pragma once

#include "tracing/tracing_edit.h"

#include <QObject>
#include <QString>

#include <vector>

class QUndoStack;

namespace cw {

class TraceModel : public QObject {
    Q_OBJECT

public:
    // An empty open string, nothing selected, an empty undo stack.
    explicit TraceModel(QObject* parent = nullptr);

    // The state as it is now, and its tracing.
    const tracing::TraceState& state() const { return state_; }
    const tracing::Tracing& traced() const { return traced_; }
    // Grows by one at every change of the state (and so of the tracing).
    int revision() const { return revision_; }
    // The undo stack (named "undoStack"); its clean state says whether the
    // tracing is as it was opened or saved.
    QUndoStack* undoStack() const { return undo_; }

    // The selected point, or -1.
    int selected() const { return selected_; }
    // Selects point `point` (-1: none); no undo step.
    void select(int point) { selected_ = point; }

    // Replaces the whole state as one undoable step named `what`; nothing
    // when `s` is the state already.
    void setState(const tracing::TraceState& s, const QString& what);
    // Shows `s` at once without an undo step (a point being dragged); a
    // later commit() makes the change one step.
    void preview(const tracing::TraceState& s);
    // The change from `before` (the state when the preview began) to the
    // state now, as one undoable step named `what`.
    void commit(const tracing::TraceState& before, const QString& what);

    // The user's edits, each one undoable step, or nothing when it does not
    // apply (see tracing/tracing_edit.h). A point added or inserted is
    // selected; a deletion leaves none selected.
    void addPoint(tracing::Vec p, double minStep);
    void closeLoop();
    void insertPoint(int segment, tracing::Vec p);
    void deletePoint(int index);
    void cycleCrossing(int crossing);
    void addStroke(const std::vector<tracing::Vec>& stroke, const tracing::StrokeTolerance& tol);

    // Sets the state without touching the undo stack (what undo and redo
    // do); a selection beyond the points is dropped.
    void apply(const tracing::TraceState& s);

signals:
    // The state, and with it the tracing, changed.
    void changed();

private:
    tracing::TraceState state_;
    tracing::Tracing traced_;
    int revision_ = 0;
    int selected_ = -1;
    QUndoStack* undo_ = nullptr;
};

}  // namespace cw
