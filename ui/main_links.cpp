// The main window's links to the other windows: the Collection window (a row
// chosen there is loaded as a sample is), the Trace window (its sequence goes
// into Input as if typed) and the Look-alikes window, and the name the Figure
// window offers for a saved picture.
#include <string>

#include <QComboBox>

#include "core/window_model.h"
#include "ui/collection_window.h"
#include "ui/lookalikes_link.h"
#include "ui/main_window.h"
#include "ui/trace_window.h"
#include "ui/unknown_marks.h"
#include "ui_main_window.h"

namespace cw {
namespace {

// Opens `window` as a top-level window of its own, closed with the main one.
void bringUp(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void MainWindow::openCollection() {
    if (!collection_) {
        collection_ = new CollectionWindow(this);
        collection_->setObjectName(QStringLiteral("CollectionWindow"));
        collection_->setWindowFlag(Qt::Window);
        collection_->setAskUser(ask_);
        // "Add current figure" takes the stored sequence as the sequence
        // display shows it, after any weave changes.
        collection_->setCurrentSequenceSource([this] {
            return lom_.state().CSlen > 0 ? QString::fromStdString(text(Control::SeqMemo)).trimmed() : QString();
        });
        connect(collection_, &CollectionWindow::loadSequence, this, &MainWindow::loadFromCollection);
    }
    bringUp(collection_);
}

void MainWindow::loadFromCollection(const QString& name, const QString& sequence) {
    const std::string s = sequence.toStdString();
    loadedName_ = name;
    loadedInput_ = s;
    run([this, &s] { lom_.LoadSequence(s); }, Effect::Changed);
    showCutNotice();
}

void MainWindow::openTrace() {
    if (!trace_) {
        trace_ = new TraceWindow(this);
        trace_->setObjectName(QStringLiteral("TraceWindow"));
        trace_->setWindowFlag(Qt::Window);
        trace_->setAskUser(ask_);
        connect(trace_, &TraceWindow::useSequence, this, &MainWindow::takeSequence);
        connect(trace_, &TraceWindow::lookalikes, this, &MainWindow::openLookalikes);
    }
    bringUp(trace_);
}

void MainWindow::lookalikesOfStoredFigure() {
    const UnknownMarks marks = MarkUnknownCrossings(lom_.state(), text(Control::Edit2));
    if (!marks.problem.empty()) {
        showInfoBox("Look-alikes", marks.problem);
        return;
    }
    openLookalikes(QString::fromStdString(marks.sequence));
}

void MainWindow::openLookalikes(const QString& sequenceWithMarks) {
    if (!lookalikes_->open(sequenceWithMarks))
        showInfoBox("Look-alikes", "This build has no look-alikes: it was built without the drawing and the verdict.");
}

void MainWindow::takeSequence(const QString& sequence) {
    // As if typed: the user then presses Check Input.
    setText(Control::Inputpanel, sequence.toStdString());
    raise();
    activateWindow();
}

QString MainWindow::figureName() const {
    if (lom_.state().LastInput == loadedInput_ && !loadedName_.isEmpty()) return loadedName_;
    return ui_->Samples->currentText().section(QStringLiteral("  "), 0, 0).trimmed();
}

}  // namespace cw
