// The Trace window's tracing: the state, its tracing and the undo stack, the
// edits pushed as steps that set the state before and after.
#include "ui/trace_model.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <utility>

namespace cw {

namespace {

// One step of the undo stack: the state before and after an edit.
class StateCommand : public QUndoCommand {
public:
    // Keeps the model as a plain pointer, not owned; each step holds both whole states, so undo
    // and redo never recompute an edit.
    StateCommand(TraceModel* model, tracing::TraceState before, tracing::TraceState after, const QString& text)
        : QUndoCommand(text), model_(model), before_(std::move(before)), after_(std::move(after)) {}
    // QUndoStack::push calls redo() at once, so pushing a step is what applies `after` to the
    // model.
    void redo() override { model_->apply(after_); }
    void undo() override { model_->apply(before_); }

private:
    TraceModel* model_;
    tracing::TraceState before_, after_;
};

}  // namespace

// state_ is declared before traced_, so it is already the empty state when its tracing is made
// here.
TraceModel::TraceModel(QObject* parent) : QObject(parent), traced_(tracing::traceOf(state_)) {
    // Parented to the model, so the stack and its steps go with it.
    undo_ = new QUndoStack(this);
    undo_->setObjectName(QStringLiteral("undoStack"));
}

void TraceModel::apply(const tracing::TraceState& s) {
    state_ = s;
    // After an undo that removes points, a selection past the end would index nothing, so it is
    // dropped.
    if (selected_ >= static_cast<int>(state_.points.size())) selected_ = -1;
    traced_ = tracing::traceOf(state_);
    ++revision_;
    emit changed();
}

void TraceModel::setState(const tracing::TraceState& s, const QString& what) {
    // An unchanged state pushes no step, so the stack gets no empty entries and its clean state
    // stays as it was.
    if (s == state_) return;
    undo_->push(new StateCommand(this, state_, s, what));
}

void TraceModel::preview(const tracing::TraceState& s) { apply(s); }

// The preview has already shown `after`; going back to `before` first and letting push() redo to
// `after` leaves the step and the model in step, at the cost of two changed() signals and two
// revisions.
void TraceModel::commit(const tracing::TraceState& before, const QString& what) {
    const tracing::TraceState after = state_;
    apply(before);
    undo_->push(new StateCommand(this, before, after, what));
}

void TraceModel::addPoint(tracing::Vec p, double minStep) {
    if (const auto s = tracing::addPoint(state_, p, minStep)) {
        // Set before the push, so the changed() that push() brings already sees the new point
        // selected.
        selected_ = static_cast<int>(s->points.size()) - 1;
        setState(*s, QStringLiteral("Add point"));
    }
}

void TraceModel::closeLoop() {
    if (const auto s = tracing::closeLoop(state_)) setState(*s, QStringLiteral("Close the loop"));
}

void TraceModel::insertPoint(int segment, tracing::Vec p) {
    if (const auto s = tracing::insertPoint(state_, segment, p)) {
        // The new point follows the segment's first point, so its index is segment + 1.
        selected_ = segment + 1;
        setState(*s, QStringLiteral("Insert point"));
    }
}

void TraceModel::deletePoint(int index) {
    if (const auto s = tracing::deletePoint(state_, index)) {
        selected_ = -1;
        setState(*s, QStringLiteral("Delete point"));
    }
}

void TraceModel::cycleCrossing(int crossing) {
    // The step's name takes the crossing's label from the tracing before the change, as the
    // arguments are read before setState replaces traced_.
    if (const auto s = tracing::cycleWeave(state_, traced_, crossing))
        setState(*s, QString("Weave of crossing %1").arg(traced_.crossings[static_cast<size_t>(crossing)].label));
}

void TraceModel::addStroke(const std::vector<tracing::Vec>& stroke, const tracing::StrokeTolerance& tol) {
    if (const auto s = tracing::addStroke(state_, stroke, tol)) setState(*s, QStringLiteral("Freehand stroke"));
}

}  // namespace cw
