// Finding the string in the Trace window's picture: the picture as the
// finder reads it, the search on a pool thread, and its progress box.
#include "ui/trace_find.h"

#include <QPainter>
#include <QProgressDialog>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>
#include <utility>

namespace cw {

namespace {

// How often the progress box follows the share done.
constexpr int kPollMilliseconds = 100;

}  // namespace

// Turns a QImage into the finder's packed rows. An opaque grayscale image becomes one byte per
// pixel. Any other image is painted over white and stored as three bytes, BGR.
vision::Picture pictureOf(const QImage& image) {
    QImage source = image;
    // With a device pixel ratio of 1, drawImage places the source pixel for pixel instead of
    // scaling it.
    source.setDevicePixelRatio(1);
    vision::Picture picture;
    picture.width = source.width();
    picture.height = source.height();
    QImage flat;
    if (!source.hasAlphaChannel() && source.isGrayscale()) {
        flat = source.convertToFormat(QImage::Format_Grayscale8);
        picture.channels = 1;
    } else {
        QImage over(source.size(), QImage::Format_RGB32);
        // Transparent parts come out white once the source is painted over this fill.
        over.fill(Qt::white);
        {
            QPainter painter(&over);
            painter.drawImage(QPoint(0, 0), source);
        }
        flat = over.convertToFormat(QImage::Format_BGR888);
        picture.channels = 3;
    }
    // Rows are copied one at a time because QImage pads each scan line to 4 bytes. A 10-pixel BGR
    // row has 30 bytes of pixels in a 32-byte line.
    const std::size_t row = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
    picture.pixels.resize(row * static_cast<std::size_t>(picture.height));
    for (int r = 0; r < picture.height; ++r)
        std::memcpy(picture.pixels.data() + row * static_cast<std::size_t>(r), flat.constScanLine(r), row);
    return picture;
}

// Two timers: a single-shot one that delays the box, and a 100 ms repeating poll that copies the
// share done into it.
TraceFinder::TraceFinder(QWidget* owner) : QObject(owner), owner_(owner) {
    progressTimer_.setSingleShot(true);
    progressTimer_.setInterval(kProgressDelay);
    pollTimer_.setInterval(kPollMilliseconds);
    connect(&progressTimer_, &QTimer::timeout, this, &TraceFinder::showProgress);
    connect(&pollTimer_, &QTimer::timeout, this, [this] {
        if (progress_ && percent_) progress_->setValue(percent_->load());
    });
    connect(&watcher_, &QFutureWatcher<vision::AutotraceResult>::finished, this, &TraceFinder::takeResult);
}

TraceFinder::~TraceFinder() {
    if (cancel_) *cancel_ = true;
    watcher_.disconnect(this);
    watcher_.waitForFinished();
    closeProgress();
}

// Refused while a search runs or when the picture is null. Each search gets fresh flags, which the
// thread holds by its own shared pointers.
bool TraceFinder::start(const QImage& picture, std::optional<vision::Region> region) {
    if (running_ || picture.isNull()) return false;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    percent_ = std::make_shared<std::atomic<int>>(0);
    running_ = true;
    watcher_.setFuture(QtConcurrent::run([picture, region, cancel = cancel_, percent = percent_] {
        vision::AutotraceResult result;
        try {
            vision::AutotraceOptions options;
            options.region = region;
            options.cancel = cancel.get();
            // Called on the pool thread. The atomic lets the GUI poll read it without locking.
            options.progress = [percent](int p) { percent->store(p); };
            result = vision::autotrace(pictureOf(picture), options);
        } catch (const std::exception& e) {
            result = {};
            result.message = std::string("The string could not be looked for: ") + e.what();
        }
        // A cancel seen by the end marks the result cancelled, even if autotrace returned
        // normally.
        if (cancel->load()) result.cancelled = true;
        return result;
    }));
    progressTimer_.start();
    return true;
}

QProgressDialog* TraceFinder::progressBox() const { return progress_.data(); }

void TraceFinder::cancel() {
    if (cancel_) *cancel_ = true;
}

void TraceFinder::showProgress() {
    if (!running_ || progress_) return;
    progress_ = new QProgressDialog(QStringLiteral("Finding the string in the picture..."), QStringLiteral("Cancel"),
                                    0, 100, owner_);
    progress_->setObjectName(QStringLiteral("FindProgress"));
    progress_->setWindowTitle(QStringLiteral("Find the string"));
    progress_->setWindowModality(Qt::WindowModal);
    // Shown at once: the delay has already passed.
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    // The box starts at the share already done, not at zero.
    progress_->setValue(percent_ ? percent_->load() : 0);
    connect(progress_, &QProgressDialog::canceled, this, &TraceFinder::cancel);
    progress_->show();
    pollTimer_.start();
}

void TraceFinder::closeProgress() {
    progressTimer_.stop();
    pollTimer_.stop();
    if (progress_) {
        progress_->disconnect(this);
        progress_->hide();
        // Deleted at once, which turns progress_ null through QPointer.
        delete progress_.data();
    }
}

void TraceFinder::takeResult() {
    closeProgress();
    running_ = false;
    vision::AutotraceResult result;
    // A future with no result leaves the default result.
    if (watcher_.future().resultCount() > 0) result = watcher_.result();
    // Cancelled before the result came back: it is not taken, even when the
    // search got to its end first.
    if (watcher_.future().resultCount() == 0 || (cancel_ && cancel_->load())) result.cancelled = true;
    // Reset only after being read, so a later cancel() does nothing.
    cancel_.reset();
    percent_.reset();
    emit finished(result);
}

}  // namespace cw
