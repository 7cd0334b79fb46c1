// Takes the picture of the Collection window for the documentation: the
// given collection open, analysis and verdicts complete, grouped by design.
//
//   cradlewise-collection-screenshot CLI COLLECTION.csv OUTPUT.png
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "ui/collection_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) return 2;
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    cw::CollectionWindow w(nullptr, &settings);
    w.setVerdictProgram(QString::fromLocal8Bit(argv[1]));
    w.resize(1180, 600);
    w.show();
    if (!w.openFile(QString::fromLocal8Bit(argv[2]))) return 1;
    w.setGrouping(cw::CollectionWindow::Grouping::Shape);
    QElapsedTimer timer;
    timer.start();
    while ((w.analysisRunning() || w.verdictsRunning()) && timer.elapsed() < 120000) app.processEvents(QEventLoop::AllEvents, 50);
    w.table()->selectRow(0);
    QTimer::singleShot(500, &app, [&] {
        w.grab().save(QString::fromLocal8Bit(argv[3]));
        app.quit();
    });
    return app.exec();
}
