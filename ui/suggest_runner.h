// Runs the weave-change search beside the window and shows a progress box
// while it runs.
//
// The search works on a copy of the state in a pool thread (QtConcurrent).
// The progress box appears only while a search runs and has run for longer
// than kProgressDelay; it closes the moment the search ends or is cancelled,
// before `finished` is emitted, so that nothing the receiver opens can find
// it still there.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "core/weave_suggest.h"

class QProgressDialog;
class QWidget;

namespace cw {

struct FigureState;

class SuggestRunner : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kProgressDelay{400};

    // `owner`: the window over which the progress box opens.
    explicit SuggestRunner(QWidget* owner);
    ~SuggestRunner() override;  // cancels a running search and waits for it

    // Starts a search on a copy of `state`; refused (false) while one runs.
    bool start(const FigureState& state, SuggestOptions options);
    bool running() const { return running_; }
    // Stops the running search early; `finished` still comes, with the
    // result marked cancelled.
    void cancel();

    // The progress box while it is shown, null otherwise.
    QProgressDialog* progressBox() const;

signals:
    // The search ended; `searchedTerms` is the sequence it worked on.
    void finished(const cw::SuggestResult& result, const std::vector<int>& searchedTerms);

private:
    void showProgress();
    void closeProgress();
    void takeResult();

    QWidget* owner_;
    QFutureWatcher<SuggestResult> watcher_;
    QTimer progressTimer_;
    QPointer<QProgressDialog> progress_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::vector<int> terms_;
    bool running_ = false;
};

}  // namespace cw
