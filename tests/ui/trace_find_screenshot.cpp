// Takes the before and after pictures of "Find the string" for the README
// and the user's guide: the photograph, made smaller, and the real Trace
// window with the string it found over that photograph. Run under a virtual
// X server:
//
//   xvfb-run -a cradlewise-trace-find-screenshot PHOTO.png BEFORE.png AFTER.png [X,Y,W,H]
//
// With X,Y,W,H only that rectangle of the photograph is searched, as when
// the user drags it with Shift.
#include "ui/trace_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: cradlewise-trace-find-screenshot PHOTO.png BEFORE.png AFTER.png [X,Y,W,H]\n");
        return 2;
    }
    std::optional<QRectF> region;
    if (argc == 5) {
        const QStringList v = QString::fromLocal8Bit(argv[4]).split(',');
        if (v.size() != 4) {
            std::fprintf(stderr, "the rectangle is X,Y,W,H\n");
            return 2;
        }
        region = QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble());
    }
    cw::TraceWindow w;
    w.resize(900, 720);
    w.show();
    if (!w.openPicture(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const QImage before = w.picture().scaledToWidth(480, Qt::SmoothTransformation);
    if (!before.save(QString::fromLocal8Bit(argv[2]))) return 1;

    QEventLoop wait;
    QObject::connect(&w, &cw::TraceWindow::findEnded, &wait, &QEventLoop::quit);
    QTimer::singleShot(300, &w, [&] {
        if (!w.findString(region)) wait.quit();
    });
    wait.exec();
    if (w.state().points.empty()) {
        std::fprintf(stderr, "no string found: %s\n", qPrintable(w.reason()));
        return 1;
    }
    std::printf("%s\n", qPrintable(w.sequenceText()));
    // Let the window settle before it is taken.
    QTimer::singleShot(300, &wait, &QEventLoop::quit);
    wait.exec();
    return w.grab().toImage().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
