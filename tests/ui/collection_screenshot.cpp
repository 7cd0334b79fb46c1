// Takes the picture of the Collection window for the documentation: the
// given collection open, analysis and verdicts complete, grouped by shape.
// The times the analysis and the verdicts took (from opening) are printed.
//
//   cradlewise-collection-screenshot VERDICT-HELPER COLLECTION.csv OUTPUT.png
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "ui/collection_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) return 2;
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    cw::CollectionWindow w(nullptr, &settings);
    w.setVerdictHelper(QString::fromLocal8Bit(argv[1]));
    w.resize(1180, 600);
    w.show();
    QElapsedTimer timer;
    timer.start();
    if (!w.openFile(QString::fromLocal8Bit(argv[2]))) return 1;
    w.setGrouping(cw::CollectionWindow::Grouping::Shape);
    qint64 analysed = -1;
    while ((w.analysisRunning() || w.verdictsRunning()) && timer.elapsed() < 120000) {
        app.processEvents(QEventLoop::AllEvents, 50);
        if (analysed < 0 && !w.analysisRunning()) analysed = timer.elapsed();
    }
    std::printf("%d figures: analysis %.3f s, verdicts %.3f s\n", w.rowCount(), static_cast<double>(analysed) / 1000,
                static_cast<double>(timer.elapsed()) / 1000);
    w.table()->selectRow(0);
    QTimer::singleShot(500, &app, [&] {
        w.grab().save(QString::fromLocal8Bit(argv[3]));
        app.quit();
    });
    return app.exec();
}
