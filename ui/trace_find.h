// Finding the string in the Trace window's picture beside the window: the
// picture handed to the finder (vision/autotrace.h) as it is seen on the
// canvas, the finder run on a pool thread (QtConcurrent), and a progress box
// with Cancel once it has run for longer than kProgressDelay.
#pragma once

#include "vision/autotrace.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;

namespace cw {

// `image` as the finder reads it: its pixels laid over white (a picture with
// transparent parts is seen that way on the canvas), grey when the picture
// is grey and has no transparency, else blue, green, red. One picture pixel a
// pixel, whatever the image's device pixel ratio. Expects a non-null image.
vision::Picture pictureOf(const QImage& image);

class TraceFinder : public QObject {
    Q_OBJECT

public:
    // How long a search runs before its progress box shows.
    static constexpr std::chrono::milliseconds kProgressDelay{500};

    // `owner`: the window over which the progress box opens.
    explicit TraceFinder(QWidget* owner);
    ~TraceFinder() override;  // cancels a running search and waits for it

    // Starts looking for the string in `picture` (not null), only in
    // `region` (in the picture's pixels) when one is given; refused (false)
    // while a search runs or for a null picture.
    bool start(const QImage& picture, std::optional<vision::Region> region);
    bool running() const { return running_; }
    // Stops the running search early; `finished` still comes, with the
    // result marked cancelled.
    void cancel();

    // The progress box while it is shown, null otherwise.
    QProgressDialog* progressBox() const;

signals:
    // The search ended (the progress box is gone by then).
    void finished(const cw::vision::AutotraceResult& result);

private:
    void showProgress();
    void closeProgress();
    void takeResult();

    QWidget* owner_;
    QFutureWatcher<vision::AutotraceResult> watcher_;
    QTimer progressTimer_;  // the delay before the box shows
    QTimer pollTimer_;      // then the box follows the share done
    QPointer<QProgressDialog> progress_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::shared_ptr<std::atomic<int>> percent_;
    bool running_ = false;
};

}  // namespace cw
