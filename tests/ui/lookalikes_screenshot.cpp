// Takes the picture of the Look-alikes window in docs/: LOM Figure 3 with
// six of its crossings marked unknown, every weave decided and the knots
// named by the verdict helper. Run under a virtual X server:
//
//   xvfb-run -a cradlewise-lookalikes-screenshot docs/lookalikes.png
//
// A sequence given after the file name (with its ?n marks) is taken instead;
// the time the run took is printed with the counts.
#include "ui/catalogue.h"
#include "ui/lookalikes_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: cradlewise-lookalikes-screenshot OUTPUT.png [SEQUENCE]\n");
        return 2;
    }
    const std::set<int> unknown = {1, 3, 5, 7, 9, 11};
    QStringList terms;
    std::istringstream in{std::string(cw::kSampleCatalogue[2].sequence)};
    for (int t; in >> t;)
        terms << (unknown.count(std::abs(t)) ? QStringLiteral("?%1").arg(std::abs(t)) : QString::number(t));

    const QString input = argc == 3 ? QString::fromLocal8Bit(argv[2]) : terms.join(' ');

    cw::LookalikesWindow w;
#ifdef CRADLEWISE_VERDICT_HELPER
    w.setVerdictHelper(QStringLiteral(CRADLEWISE_VERDICT_HELPER));
#endif
    w.resize(720, 760);
    w.move(20, 20);
    w.show();
    QEventLoop loop;
    QObject::connect(&w, &cw::LookalikesWindow::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    w.start(input);
    if (w.running()) loop.exec();
    const qint64 ms = clock.elapsed();
    if (!w.errorText().isEmpty()) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(w.errorText()));
        return 1;
    }
    // Choose the first look-alike, then wait for the drawings in view.
    auto* list = w.findChild<QTreeWidget*>(QStringLiteral("lookalikesList"));
    if (list && list->topLevelItemCount() > 0 && list->topLevelItem(0)->childCount() > 0)
        list->setCurrentItem(list->topLevelItem(0)->child(0));
    for (int i = 0; i < 100; ++i) {
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QImage shot = w.grab().toImage();
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %s in %.1f s\n%s\n", argv[1], qPrintable(w.progressText()), static_cast<double>(ms) / 1000,
                qPrintable(w.summaryText()));
    return 0;
}
