// The Trace window's finder in a build without the string finder (no
// OpenCV): every search ends at once, found nothing, with the reason.
#include "ui/trace_find.h"

#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

namespace cw {

vision::Picture pictureOf(const QImage& image) {
    vision::Picture picture;
    picture.width = image.width();
    picture.height = image.height();
    return picture;
}

TraceFinder::TraceFinder(QWidget* owner) : QObject(owner), owner_(owner) {}

TraceFinder::~TraceFinder() = default;

bool TraceFinder::start(const QImage& picture, std::optional<vision::Region>) {
    if (running_ || picture.isNull()) return false;
    running_ = true;
    QTimer::singleShot(0, this, &TraceFinder::takeResult);
    return true;
}

QProgressDialog* TraceFinder::progressBox() const { return nullptr; }

void TraceFinder::cancel() {}

void TraceFinder::showProgress() {}

void TraceFinder::closeProgress() {}

void TraceFinder::takeResult() {
    running_ = false;
    vision::AutotraceResult result;
    result.message = "This build of Cradlewise cannot find the string in a picture: trace it by hand";
    emit finished(result);
}

}  // namespace cw
