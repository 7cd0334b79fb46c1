// The Collection window, offscreen: opening a file (and a bad one), the
// analysis columns and verdicts, grouping, filtering and sorting, loading a
// row, adding figures, saving with every column kept, a failed save that
// keeps the old file, and the question before unsaved changes would be lost.
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/csv.h"
#include "core/design_code.h"
#include "ui/collection_window.h"
#include "ui/figure_record.h"

using cw::CollectionWindow;

namespace {

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(text);
    return path;
}

QString cell(const CollectionWindow& w, int sourceRow, int column) {
    const QAbstractItemModel* m = w.proxy()->sourceModel();
    return m->data(m->index(sourceRow, column)).toString();
}

}  // namespace

class TestCollectionWindow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> settings_;
    QStringList warnings_;
    std::vector<int> answers_;  // queued answers to the unsaved-changes question
    int asked_ = 0;

    std::unique_ptr<CollectionWindow> makeWindow() {
        auto w = std::make_unique<CollectionWindow>(nullptr, settings_.get());
        w->setVerdictProgram(QStringLiteral(CRADLEWISE_CLI_PROGRAM));
        w->warn = [this](const QString& text) { warnings_ << text; };
        w->askSave = [this](const QString&) {
            ++asked_;
            if (answers_.empty()) return int(QMessageBox::Cancel);
            const int a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        };
        return w;
    }

    static void waitForWork(CollectionWindow& w) {
        QTRY_VERIFY_WITH_TIMEOUT(!w.analysisRunning() && !w.verdictsRunning(), 120000);
    }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        settings_->clear();
        warnings_.clear();
        answers_.clear();
        asked_ = 0;
    }

    void opensTheSamplesWithEveryColumn() {
        auto w = makeWindow();
        QSignalSpy analysed(w.get(), &CollectionWindow::analysisFinished);
        QVERIFY(w->openFile(QStringLiteral(CRADLEWISE_SAMPLES_CSV)));
        QCOMPARE(w->rowCount(), 12);
        QCOMPARE(w->proxy()->sourceModel()->headerData(CollectionWindow::FirstExtraColumn, Qt::Horizontal).toString(),
                 QStringLiteral("source"));
        QVERIFY(analysed.count() > 0 || analysed.wait(60000));
        waitForWork(*w);
        for (int r = 0; r < 12; ++r) {
            const std::string seq = w->field(r, QStringLiteral("sequence")).toStdString();
            const cw::FigureRecord rec = cw::analyseFigure(seq);
            QCOMPARE(cell(*w, r, CollectionWindow::CheckColumn), QStringLiteral("ok"));
            QCOMPARE(cell(*w, r, CollectionWindow::CrossingsColumn).toInt(), rec.crossings);
            QCOMPARE(cell(*w, r, CollectionWindow::UnravelsColumn), rec.unravels ? QStringLiteral("yes") : QStringLiteral("no"));
            QCOMPARE(cell(*w, r, CollectionWindow::DesignColumn).toStdString(), rec.design);
            QCOMPARE(cell(*w, r, CollectionWindow::ShapeColumn).toStdString(), rec.shape);
            QCOMPARE(cell(*w, r, CollectionWindow::SequenceColumn).toStdString(), seq);
            if (rec.unravels) QCOMPARE(cell(*w, r, CollectionWindow::VerdictColumn), QStringLiteral("unknot"));
        }
        QCOMPARE(cell(*w, 0, CollectionWindow::NameColumn), QStringLiteral("LOM Figure 1"));
        QCOMPARE(cell(*w, 0, CollectionWindow::VerdictColumn), QStringLiteral("knotted (3_1)"));
        QCOMPARE(cell(*w, 0, CollectionWindow::FirstExtraColumn), QStringLiteral("see Documentation"));
        QVERIFY(!w->isModified());
        QCOMPARE(w->recentFiles().value(0), QFileInfo(QStringLiteral(CRADLEWISE_SAMPLES_CSV)).absoluteFilePath());
        QVERIFY(warnings_.isEmpty());
    }

    void badFilesNameLineAndColumnAndChangeNothing() {
        auto w = makeWindow();
        QVERIFY(w->openFile(QStringLiteral(CRADLEWISE_SAMPLES_CSV)));
        const struct {
            const char* name;
            QByteArray text;
            const char* where;
        } cases[] = {
            {"quote.csv", "name,sequence\nA,1 -1\nB,\"1 -1\" x\n", "line 3, column 9"},
            {"fields.csv", "name,sequence,notes\r\nA,1 -1,n\r\nB,1 -1\r\n", "line 3, column 1"},
            {"columns.csv", "title,sequence\nA,1 -1\n", "no \"name\" column"},
        };
        for (const auto& c : cases) {
            warnings_.clear();
            QVERIFY(!w->openFile(write(dir_, c.name, c.text)));
            QVERIFY2(w->lastMessage().contains(c.where), qPrintable(w->lastMessage()));
            QCOMPARE(warnings_.size(), 1);
            QCOMPARE(w->rowCount(), 12);
            QCOMPARE(w->fileName(), QStringLiteral(CRADLEWISE_SAMPLES_CSV));
        }
        QVERIFY(!w->openFile(dir_.filePath(QStringLiteral("missing.csv"))));
        QCOMPARE(w->rowCount(), 12);
    }

    void refusedRowsAreKeptWithTheCheckMessage() {
        auto w = makeWindow();
        const QString path = write(dir_, QStringLiteral("mixed.csv"), "name,sequence\nGood,-1 -2 2 1\nBad,1 2 -1 -2\n");
        QVERIFY(w->openFile(path));
        waitForWork(*w);
        QCOMPARE(w->rowCount(), 2);
        const QString message = QString::fromStdString(cw::checkFigure("1 2 -1 -2").check);
        QCOMPARE(cell(*w, 1, CollectionWindow::CheckColumn), message);
        QVERIFY(message.startsWith(QStringLiteral("SEQUENCE INVALID")));
        QCOMPARE(cell(*w, 1, CollectionWindow::DesignColumn), QString());
        const QAbstractItemModel* m = w->proxy()->sourceModel();
        QCOMPARE(m->data(m->index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    }

    void groupsFilterAndSort() {
        auto w = makeWindow();
        // Two writings of one trefoil, its other weave (same shape), and the
        // open loop of Opening A.
        const QString path = write(dir_, QStringLiteral("groups.csv"),
                                   "name,sequence\nT1,1 -2 3 -1 2 -3\nT2,-3 1 -2 3 -1 2\nOther,1 2 -3 -1 -2 3\nOpening A,-1 -2 2 1\n");
        QVERIFY(w->openFile(path));
        waitForWork(*w);
        w->setGrouping(CollectionWindow::Grouping::Design);
        QTreeWidget* g = w->groups();
        QVERIFY(g->isVisible() || !w->isVisible());
        QCOMPARE(g->topLevelItemCount(), 3);
        QCOMPARE(g->topLevelItem(0)->text(1), QStringLiteral("2"));
        QCOMPARE(g->topLevelItem(0)->text(0).toStdString(), cw::figureCodes(std::vector<int>{1, -2, 3, -1, 2, -3})->design);
        QCOMPARE(g->topLevelItem(0)->child(0)->text(0), QStringLiteral("T1"));
        QCOMPARE(g->topLevelItem(0)->child(1)->text(0), QStringLiteral("T2"));
        w->setGrouping(CollectionWindow::Grouping::Shape);
        QCOMPARE(g->topLevelItemCount(), 2);
        QCOMPARE(g->topLevelItem(0)->text(1), QStringLiteral("3"));
        w->setGrouping(CollectionWindow::Grouping::None);
        QCOMPARE(g->topLevelItemCount(), 0);

        w->setFilter(QStringLiteral("opening"));
        QCOMPARE(w->proxy()->rowCount(), 1);
        // The other weave of the trefoil unravels.
        w->setFilter(QStringLiteral("yes"), CollectionWindow::UnravelsColumn);
        QCOMPARE(w->proxy()->rowCount(), 2);
        w->setFilter(QStringLiteral("knotted"), CollectionWindow::VerdictColumn);
        QCOMPARE(w->proxy()->rowCount(), 2);
        w->setFilter(QStringLiteral("T"), CollectionWindow::NameColumn);
        QCOMPARE(w->proxy()->rowCount(), 3);
        w->setFilter(QString());
        QCOMPARE(w->proxy()->rowCount(), 4);

        w->table()->sortByColumn(CollectionWindow::CrossingsColumn, Qt::AscendingOrder);
        QCOMPARE(w->proxy()->data(w->proxy()->index(0, CollectionWindow::NameColumn)).toString(), QStringLiteral("Opening A"));
        w->table()->sortByColumn(CollectionWindow::NameColumn, Qt::DescendingOrder);
        QCOMPARE(w->proxy()->data(w->proxy()->index(0, CollectionWindow::NameColumn)).toString(), QStringLiteral("T2"));
    }

    void choosingARowLoadsIt() {
        auto w = makeWindow();
        QVERIFY(w->openFile(QStringLiteral(CRADLEWISE_SAMPLES_CSV)));
        QSignalSpy load(w.get(), &CollectionWindow::loadSequence);
        w->table()->sortByColumn(CollectionWindow::NameColumn, Qt::AscendingOrder);
        w->setFilter(QStringLiteral("Mammoth"));
        QCOMPARE(w->proxy()->rowCount(), 1);
        w->table()->setCurrentIndex(w->proxy()->index(0, 0));
        w->findChild<QPushButton*>(QStringLiteral("loadButton"))->click();
        QCOMPARE(load.count(), 1);
        QCOMPARE(load.at(0).at(0).toString(), QStringLiteral("Mammoth"));
        QCOMPARE(load.at(0).at(1).toString(), w->field(11, QStringLiteral("sequence")));
        emit w->table()->activated(w->proxy()->index(0, 3));
        QCOMPARE(load.count(), 2);
        waitForWork(*w);
    }

    void addingSavingAndTheUnsavedChangesQuestion() {
        auto w = makeWindow();
        const QString copy = dir_.filePath(QStringLiteral("copy.csv"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(QStringLiteral(CRADLEWISE_SAMPLES_CSV), copy));
        QVERIFY(w->openFile(copy));
        waitForWork(*w);

        // Add current figure: the checked sequence, named by the user.
        w->setCurrentSequenceSource([] { return QStringLiteral("1 -2 3 -1 2 -3 "); });
        w->askName = [] { return QStringLiteral("Trefoil, \"mine\""); };
        w->findChild<QPushButton*>(QStringLiteral("addButton"))->click();
        w->addFigure(QStringLiteral("Loop"), QStringLiteral("-1 -2 2 1"));
        QCOMPARE(w->rowCount(), 14);
        QVERIFY(w->isModified());
        waitForWork(*w);
        QCOMPARE(cell(*w, 12, CollectionWindow::VerdictColumn), QStringLiteral("knotted (3_1)"));
        QCOMPARE(cell(*w, 13, CollectionWindow::VerdictColumn), QStringLiteral("unknot"));

        // Nothing stored in the main window: a message, nothing added.
        w->setCurrentSequenceSource([] { return QString(); });
        warnings_.clear();
        w->findChild<QPushButton*>(QStringLiteral("addButton"))->click();
        QCOMPARE(w->rowCount(), 14);
        QCOMPARE(warnings_.size(), 1);

        // Cancel keeps everything: on close, on New, on Open.
        answers_ = {QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel};
        w->show();
        QVERIFY(!w->close());
        w->findChild<QPushButton*>(QStringLiteral("newButton"))->click();
        bool opened = false;
        w->askOpenPath = [&opened] {
            opened = true;
            return QString();
        };
        w->findChild<QPushButton*>(QStringLiteral("openButton"))->click();
        QVERIFY(!opened);
        QCOMPARE(asked_, 3);
        QCOMPARE(w->rowCount(), 14);
        QVERIFY(w->isModified());

        // Save: the file has every row and column, the new rows with empty
        // extra fields.
        answers_ = {QMessageBox::Save};
        w->findChild<QPushButton*>(QStringLiteral("newButton"))->click();
        QCOMPARE(w->rowCount(), 0);
        QVERIFY(!w->isModified());
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        cw::csv::Error error;
        const auto table = cw::csv::read(saved.toStdString(), error);
        QVERIFY(table.has_value());
        QCOMPARE(table->header, (std::vector<std::string>{"name", "sequence", "source"}));
        QCOMPARE(table->rows.size(), std::size_t(14));
        QCOMPARE(table->rows[12], (std::vector<std::string>{"Trefoil, \"mine\"", "1 -2 3 -1 2 -3", ""}));
        QFile original(QStringLiteral(CRADLEWISE_SAMPLES_CSV));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QVERIFY(saved.startsWith(original.readAll()));

        // Discard: the change is dropped and the window closes.
        w->addFigure(QStringLiteral("Loop"), QStringLiteral("-1 -2 2 1"));
        answers_ = {QMessageBox::Discard};
        QVERIFY(w->close());
        QCOMPARE(asked_, 5);
        waitForWork(*w);
    }

    // A save that fails, halfway (a file size limit) or because the path is
    // a directory, says why and leaves what was there; the changes stay
    // unsaved and the next save succeeds.
    void aFailedSaveKeepsTheOldFileAndSaysWhy() {
        auto w = makeWindow();
        const QByteArray old = "name,sequence\nA,1 -1\n";
        const QString path = write(dir_, QStringLiteral("kept.csv"), old);
        const QString folder = dir_.filePath(QStringLiteral("folder.csv"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(w->openFile(path));
        waitForWork(*w);
        w->addFigure(QStringLiteral("Trefoil"), QStringLiteral("1 -2 3 -1 2 -3"));
        waitForWork(*w);
        const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const struct {
            const char* what;
            QString path;
            rlim_t sizeLimit;  // 0: none
            const char* says;
        } cases[] = {
            {"a file size limit met halfway", path, static_cast<rlim_t>(old.size() + 8), "File too large"},
            {"a directory", folder, 0, "directory"},
        };
        for (const auto& c : cases) {
            rlimit limit{};
            QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
            const rlimit lowered{c.sizeLimit ? c.sizeLimit : limit.rlim_cur, limit.rlim_max};
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &lowered) == 0);
            const bool saved = w->saveFile(c.path);
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
            std::signal(SIGXFSZ, previous);
            QVERIFY2(!saved, c.what);
            QVERIFY2(w->lastMessage().startsWith(QStringLiteral("Cannot save ")), qPrintable(w->lastMessage()));
            QVERIFY2(w->lastMessage().contains(QLatin1String(c.says)), qPrintable(w->lastMessage()));
            QVERIFY(w->isModified());
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), old);
            QVERIFY(QFileInfo(folder).isDir());
            QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        }
        QVERIFY(w->saveFile(path));
        QVERIFY(!w->isModified());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("Trefoil"));
    }

    void recentFilesAreKeptInTheGivenSettings() {
        auto w = makeWindow();
        QStringList paths;
        for (int k = 0; k < CollectionWindow::kMaxRecent + 2; ++k) {
            paths << write(dir_, QStringLiteral("r%1.csv").arg(k), "name,sequence\nA,1 -1\n");
            QVERIFY(w->openFile(paths.last()));
        }
        const QStringList recent = w->recentFiles();
        QCOMPARE(recent.size(), CollectionWindow::kMaxRecent);
        QCOMPARE(recent.first(), QFileInfo(paths.last()).absoluteFilePath());
        QCOMPARE(settings_->value(QLatin1String(CollectionWindow::kRecentKey)).toStringList(), recent);
        waitForWork(*w);
    }
};

QTEST_MAIN(TestCollectionWindow)
#include "test_collection_window.moc"
