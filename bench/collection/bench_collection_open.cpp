// Opening a collection of 10,000 figures in the Collection window: the time
// until the table is shown (openFile returns), and the time until the
// analysis columns are filled in the background. Offscreen, no verdicts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <string>

#include "core/csv.h"
#include "ui/catalogue.h"
#include "ui/collection_window.h"

namespace {

QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

// The twelve samples over and over, with two extra columns.
QString collectionFile(int rows) {
    const QString path = tempDir().filePath(QStringLiteral("c%1.csv").arg(rows));
    if (QFile::exists(path)) return path;
    cw::csv::Table t;
    t.header = {"name", "society", "sequence", "notes"};
    for (int r = 0; r < rows; ++r) {
        const auto& s = cw::kSampleCatalogue[static_cast<std::size_t>(r) % cw::kSampleCatalogue.size()];
        t.rows.push_back({"figure " + std::to_string(r), "society " + std::to_string(r % 92), std::string(s.sequence),
                          "notes, with a comma"});
    }
    const std::string text = cw::csv::write(t);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

void waitForAnalysis(cw::CollectionWindow& w) {
    while (w.analysisRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The verdicts known without the helper come after the analysis; they are
// let finish untimed, so that they do not run into the next open.
void waitForVerdicts(cw::CollectionWindow& w) {
    while (w.verdictsRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void BM_OpenCollection(benchmark::State& state) {
    const QString path = collectionFile(static_cast<int>(state.range(0)));
    QSettings settings(tempDir().filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    cw::CollectionWindow w(nullptr, &settings);
    w.setVerdictEnabled(false);
    w.show();
    for (auto _ : state) {
        if (!w.openFile(path)) state.SkipWithError("cannot open");
        QCoreApplication::processEvents();  // the table is laid out and painted
        state.PauseTiming();
        waitForAnalysis(w);
        waitForVerdicts(w);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenCollection)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillAnalysisColumns(benchmark::State& state) {
    const QString path = collectionFile(static_cast<int>(state.range(0)));
    QSettings settings(tempDir().filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    cw::CollectionWindow w(nullptr, &settings);
    w.setVerdictEnabled(false);
    for (auto _ : state) {
        if (!w.openFile(path)) state.SkipWithError("cannot open");
        waitForAnalysis(w);
        state.PauseTiming();
        waitForVerdicts(w);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillAnalysisColumns)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
