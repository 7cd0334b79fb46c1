/*
 * Runs the weave-change search on a pool thread through QtConcurrent, with a QFutureWatcher whose
 * finished signal leads to takeResult. start arms a single-shot timer, and the progress box opens
 * only if the search is still running when it fires. Cancelling goes through a shared atomic flag
 * that is handed to the search as options.cancel. takeResult closes the box first, then clears
 * running_, then emits finished. The destructor sets the flag and waits for the thread to end.
 */
#include "ui/suggest_runner.h"

#include <QProgressDialog>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include "core/figure_state.h"

namespace cw {

SuggestRunner::SuggestRunner(QWidget* owner) : QObject(owner), owner_(owner) {
    progressTimer_.setSingleShot(true);
    progressTimer_.setInterval(kProgressDelay);
    connect(&progressTimer_, &QTimer::timeout, this, &SuggestRunner::showProgress);
    connect(&watcher_, &QFutureWatcher<SuggestResult>::finished, this, &SuggestRunner::takeResult);
}

SuggestRunner::~SuggestRunner() {
    if (cancel_) *cancel_ = true;
    // Cut before the wait so that the watcher can no longer reach takeResult while this object is
    // being torn down.
    watcher_.disconnect(this);
    watcher_.waitForFinished();
    closeProgress();
}

bool SuggestRunner::start(const FigureState& state, SuggestOptions options) {
    if (running_) return false;
    auto copy = std::make_shared<const FigureState>(state);
    // Only the first CSlen terms are kept, with CSlen clamped to 0..kMaxTerms: a CSlen of 7 copies
    // Terms[0..6], and a negative one copies nothing.
    terms_.assign(state.Terms.begin(), state.Terms.begin() + std::clamp(state.CSlen, 0, kMaxTerms));
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    running_ = true;
    // The lambda owns its own shared pointers to the state copy and to the flag, so both stay
    // alive after cancel_ is reset.
    watcher_.setFuture(QtConcurrent::run([copy, options = std::move(options), cancel = cancel_]() mutable {
        options.cancel = cancel.get();
        try {
            return SuggestWeaveChanges(*copy, options);
        } catch (...) {
            SuggestResult failed;
            failed.outcome = SuggestResult::Outcome::NoneFound;
            failed.cancelled = true;
            return failed;
        }
    }));
    progressTimer_.start();
    return true;
}

QProgressDialog* SuggestRunner::progressBox() const { return progress_.data(); }

void SuggestRunner::cancel() {
    if (cancel_) *cancel_ = true;
}

void SuggestRunner::showProgress() {
    if (!running_ || progress_) return;
    progress_ = new QProgressDialog(QStringLiteral("Searching the weave changes that unravel the figure..."),
                                    QStringLiteral("Cancel"), 0, 0, owner_);
    progress_->setObjectName(QStringLiteral("SuggestProgress"));
    progress_->setWindowTitle(QStringLiteral("Suggest"));
    progress_->setWindowModality(Qt::WindowModal);
    // Shown at once: the delay has already passed. Left to itself the box
    // would also start its own timer and could show itself later.
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    connect(progress_, &QProgressDialog::canceled, this, &SuggestRunner::cancel);
    progress_->show();
}

void SuggestRunner::closeProgress() {
    progressTimer_.stop();
    if (progress_) {
        progress_->disconnect(this);
        progress_->hide();
        // Deleted now, not later: the receiver of `finished` may open a
        // modal box, and a later deletion would wait for it to close.
        delete progress_.data();
    }
}

void SuggestRunner::takeResult() {
    closeProgress();
    running_ = false;
    // An empty future yields a default SuggestResult.
    SuggestResult result = watcher_.future().resultCount() > 0 ? watcher_.result() : SuggestResult{};
    cancel_.reset();
    emit finished(result, terms_);
}

}  // namespace cw
