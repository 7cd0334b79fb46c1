// The Collection window, offscreen: opening a file (and a bad one), the
// analysis columns and verdicts, grouping, filtering and sorting, loading a
// row, adding figures, saving with every column kept, a failed save that
// keeps the old file, and the question before unsaved changes would be lost;
// editing cells, adding and deleting rows with undo and redo, columns that
// fill the width, the name box of "Add current figure", and files written by
// spreadsheets; the verdicts in the command line's words, and no helper left
// running once they are in or the window is closed.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest/QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "tests/even_gap_sequence.h"
#include "core/csv.h"
#include "core/design_code.h"
#include "tests/ui/answer_user.h"
#include "topology/handedness.h"
#include "ui/collection_window.h"
#include "ui/figure_record.h"

using cw::CollectionWindow;
using Unsaved = cw::AskUser::Unsaved;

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

QStringList names(const CollectionWindow& w) {
    QStringList out;
    for (int r = 0; r < w.rowCount(); ++r) out << w.field(r, QStringLiteral("name"));
    return out;
}

// The cell editor open in the table, if any.
QLineEdit* openEditor(QTableView& table) {
    for (QLineEdit* e : table.viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// Picks `text` from the context menu the table opens at source row `row`.
void chooseFromContextMenu(CollectionWindow& w, int row, const QString& text) {
    QTableView& table = *w.table();
    const QModelIndex at = w.proxy()->mapFromSource(w.proxy()->sourceModel()->index(row, 0));
    table.setCurrentIndex(at);
    bool chosen = false;
    QTimer::singleShot(0, &table, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) {
            if (a->text() != text) continue;
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            chosen = true;
            return;
        }
        menu->close();
    });
    const QPoint p = table.visualRect(at).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, p, table.viewport()->mapToGlobal(p));
    QApplication::sendEvent(table.viewport(), &event);
    QVERIFY2(chosen, qPrintable(text));
    // The offscreen platform leaves no window active after a popup.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// The processes whose parent is this one, read from /proc.
int childProcesses() {
    int count = 0;
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // pid (comm) state ppid ...: the comm may hold spaces, not ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1] == self.toLatin1()) ++count;
    }
    return count;
}

// A sequence of `n` crossings in which every crossing has an even number of
// terms between its two passes (Check Input takes it; many such have no
// plane figure), at random.
std::string evenGapText(int n, std::mt19937& rng) {
    const std::vector<int> terms = cw::testing::evenGapSequence(n, rng);
    std::string text;
    for (int t : terms) text += (text.empty() ? "" : " ") + std::to_string(t);
    return text;
}

}  // namespace

class TestCollectionWindow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> settings_;
    // The user: answers the unsaved-changes question from user_.answers,
    // gives file names from user_.openWith and saveTo, types name_ into the
    // name box (a null name_ cancels it), and closes every warning.
    cw::testing::AnswerUser user_;
    QString name_;
    QStringList warnings_;  // the text of every warning box
    QStringList others_;    // the title of any other box or dialog

    std::unique_ptr<CollectionWindow> makeWindow() {
        auto w = std::make_unique<CollectionWindow>(nullptr, settings_.get());
        w->setVerdictHelper(QStringLiteral(CRADLEWISE_VERDICT_HELPER));
        w->setAskUser(&user_);
        return w;
    }

    int answer(QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog);
            box && box->icon() == QMessageBox::Warning && box->windowTitle() == QStringLiteral("Collection")) {
            warnings_ << box->text();
            return QMessageBox::Ok;
        }
        if (auto* name = qobject_cast<QInputDialog*>(&dialog);
            name && name->windowTitle() == QStringLiteral("Add current figure")) {
            if (name_.isNull()) return QDialog::Rejected;
            name->setTextValue(name_);
            return QDialog::Accepted;
        }
        others_ << dialog.windowTitle();
        return QDialog::Rejected;
    }

    static void waitForWork(CollectionWindow& w) {
        QTRY_VERIFY_WITH_TIMEOUT(!w.analysisRunning() && !w.verdictsRunning(), 120000);
    }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        settings_->clear();
        user_ = cw::testing::AnswerUser();
        user_.onDialog = [this](QDialog& d) { return answer(d); };
        name_ = QString();
        warnings_.clear();
        others_.clear();
    }

    void cleanup() { QVERIFY2(others_.isEmpty(), qPrintable(others_.join(QStringLiteral(", ")))); }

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

    // Each verdict as the command line gives it: a sequence that no plane
    // figure has is "not planar" even when the moves unravel it; the moves'
    // unravelling proves an unknot; the rest are the helper's, on what the
    // moves leave.
    void verdictsInTheCommandLinesWords() {
        auto w = makeWindow();
        std::mt19937 rng(20261217);
        QByteArray text = "name,sequence\n";
        for (int k = 0; k < 60; ++k)
            text += "F" + QByteArray::number(k) + "," + QByteArray::fromStdString(evenGapText(3 + k % 6, rng)) + "\n";
        text += "Trefoil,1 -2 3 -1 2 -3\nLOM Figure 1,3 -4 -5 -2 1 -3 4 5 2 -1\n";
        QVERIFY(w->openFile(write(dir_, QStringLiteral("words.csv"), text)));
        waitForWork(*w);
        int notPlanar = 0, unravelledNotPlanar = 0, decided = 0;
        for (int r = 0; r < w->rowCount(); ++r) {
            const cw::FigureRecord rec = cw::analyseFigure(w->field(r, QStringLiteral("sequence")).toStdString());
            QVERIFY(rec.accepted);
            const QString verdict = cell(*w, r, CollectionWindow::VerdictColumn);
            const QString row = w->field(r, QStringLiteral("name")) + QStringLiteral(": ") + verdict;
            const auto planarity = cw::topology::planarity(rec.terms).kind;
            if (planarity == cw::topology::Planarity::NotPlanar) {
                ++notPlanar;
                unravelledNotPlanar += rec.unravels;
                QVERIFY2(verdict == QStringLiteral("not planar"), qPrintable(row));
            } else if (rec.unravels) {
                QVERIFY2(verdict == QStringLiteral("unknot"), qPrintable(row));
            } else {
                ++decided;
                QVERIFY2(QRegularExpression(QStringLiteral("^(unknot|knotted( \\(\\w+\\))?|undecided)$")).match(verdict).hasMatch(),
                         qPrintable(row));
            }
        }
        QCOMPARE(cell(*w, 60, CollectionWindow::VerdictColumn), QStringLiteral("knotted (3_1)"));
        QCOMPARE(cell(*w, 61, CollectionWindow::VerdictColumn), QStringLiteral("knotted (3_1)"));
        // The table holds every kind of case.
        QVERIFY(notPlanar > 5);
        QVERIFY(unravelledNotPlanar > 0);
        QVERIFY(decided >= 2);
    }

    // The helpers run only while verdicts are to come: none once they are
    // in, none after the window is closed (showing it again resumes), and
    // with the verdict off the cells say so.
    void noHelperIsLeftRunning() {
        const int before = childProcesses();
        auto w = makeWindow();
        QByteArray text = "name,sequence\n";
        for (int k = 0; k < 40; ++k) text += "T" + QByteArray::number(k) + ",1 -2 3 -1 2 -3\n";
        const QString path = write(dir_, QStringLiteral("helpers.csv"), text);
        QVERIFY(w->openFile(path));
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->verdictsRunning(), 60000);
        QVERIFY(childProcesses() > before);
        QVERIFY(w->close());
        QVERIFY(!w->verdictsRunning());
        QTRY_COMPARE(childProcesses(), before);
        int waiting = 0;
        for (int r = 0; r < w->rowCount(); ++r) waiting += cell(*w, r, CollectionWindow::VerdictColumn) == QStringLiteral("working...");
        QVERIFY(waiting > 0);
        w->show();
        waitForWork(*w);
        for (int r = 0; r < w->rowCount(); ++r)
            QCOMPARE(cell(*w, r, CollectionWindow::VerdictColumn), QStringLiteral("knotted (3_1)"));
        QTRY_COMPARE(childProcesses(), before);

        w->setVerdictEnabled(false);
        w->addFigure(QStringLiteral("Off"), QStringLiteral("1 -2 3 -1 2 -3"));
        w->addFigure(QStringLiteral("Loop"), QStringLiteral("-1 -2 2 1"));
        waitForWork(*w);
        QCOMPARE(cell(*w, 40, CollectionWindow::VerdictColumn), QStringLiteral("(no verdict program)"));
        QCOMPARE(cell(*w, 41, CollectionWindow::VerdictColumn), QStringLiteral("unknot"));
        QCOMPARE(childProcesses(), before);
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
        name_ = QStringLiteral("Trefoil, \"mine\"");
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
        user_.answers = {Unsaved::Cancel, Unsaved::Cancel, Unsaved::Cancel};
        w->show();
        QVERIFY(!w->close());
        w->findChild<QPushButton*>(QStringLiteral("newButton"))->click();
        w->findChild<QPushButton*>(QStringLiteral("openButton"))->click();
        QCOMPARE(user_.pathsAsked, 0);
        QCOMPARE(user_.asked, QStringList(3, QStringLiteral("Collection")));
        QCOMPARE(w->rowCount(), 14);
        QVERIFY(w->isModified());

        // Save: the file has every row and column, the new rows with empty
        // extra fields.
        user_.answers = {Unsaved::Save};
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
        user_.answers = {Unsaved::Discard};
        QVERIFY(w->close());
        QCOMPARE(user_.asked.size(), 5);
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

    // Name, sequence and the file's own columns are edited in place: F2,
    // typing over the cell, a double click. Every edit is one step undone
    // by Ctrl+Z and redone by Ctrl+Shift+Z or Ctrl+Y; undone to the file's
    // state the window has no unsaved changes. A sequence edited is
    // checked and analysed again.
    void cellsAreEditedInPlaceWithUndoAndRedo() {
        auto w = makeWindow();
        const QString path = write(dir_, QStringLiteral("edit.csv"),
                                   "name,sequence,notes\nLoop,-1 -2 2 1,first\nTrefoil,1 -2 3 -1 2 -3,second\n");
        QVERIFY(w->openFile(path));
        waitForWork(*w);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTableView* table = w->table();
        enum How { F2, Typing, DoubleClick };
        const struct {
            How how;
            int row;
            int column;
            const char* header;
            QString text;
        } edits[] = {
            {F2, 0, CollectionWindow::NameColumn, "name", QStringLiteral("Opening A")},
            {Typing, 1, CollectionWindow::FirstExtraColumn, "notes", QStringLiteral("Jacob's; \"ladder\", ñ")},
            {DoubleClick, 0, CollectionWindow::SequenceColumn, "sequence", QStringLiteral("1 -2 3 -1 2 -3")},
        };
        QStringList before, after;
        for (const auto& e : edits) {
            before << w->field(e.row, QLatin1String(e.header));
            const QModelIndex at = w->proxy()->mapFromSource(w->proxy()->sourceModel()->index(e.row, e.column));
            table->setFocus();
            table->setCurrentIndex(at);
            QVERIFY(!openEditor(*table));
            switch (e.how) {
                case F2: QTest::keyClick(table, Qt::Key_F2); break;
                case Typing: QTest::keyClicks(table, e.text.left(1)); break;
                case DoubleClick: {
                    const QPoint p = table->visualRect(at).center();
                    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, p);
                    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, p);
                    break;
                }
            }
            QLineEdit* editor = openEditor(*table);
            QVERIFY2(editor, e.header);
            if (e.how == Typing) {
                QCOMPARE(editor->text(), e.text.left(1));  // the key typed replaces the cell
                editor->insert(e.text.mid(1));  // QTest types only ASCII
            } else {
                QCOMPARE(editor->text(), before.last());
                editor->selectAll();
                QTest::keyClicks(editor, e.text);
            }
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!openEditor(*table));
            QCOMPARE(w->field(e.row, QLatin1String(e.header)), e.text);
            after << e.text;
            QVERIFY(w->isModified());
        }
        QCOMPARE(w->undoStack()->count(), 3);
        // The edited sequence is the trefoil's now, checked and analysed again.
        waitForWork(*w);
        QCOMPARE(cell(*w, 0, CollectionWindow::CrossingsColumn), QStringLiteral("3"));
        QCOMPARE(cell(*w, 0, CollectionWindow::VerdictColumn), QStringLiteral("knotted (3_1)"));

        table->setFocus();
        for (int k = 2; k >= 0; --k) {
            QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(w->field(edits[k].row, QLatin1String(edits[k].header)), before[k]);
        }
        QVERIFY(!w->isModified());
        waitForWork(*w);
        QCOMPARE(cell(*w, 0, CollectionWindow::CrossingsColumn), QStringLiteral("2"));
        QCOMPARE(cell(*w, 0, CollectionWindow::VerdictColumn), QStringLiteral("unknot"));
        for (int k = 0; k < 3; ++k) {
            QTest::keyClick(table, k % 2 ? Qt::Key_Y : Qt::Key_Z,
                            k % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(w->field(edits[k].row, QLatin1String(edits[k].header)), after[k]);
        }
        QVERIFY(w->isModified());
        // Saved: clean; the file has the edits.
        QVERIFY(w->saveFile(path));
        QVERIFY(!w->isModified());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        cw::csv::Error error;
        const auto saved = cw::csv::read(f.readAll().toStdString(), error);
        QVERIFY(saved.has_value());
        QCOMPARE(QString::fromStdString(saved->rows[1][2]), after[1]);
        // The analysis columns are not edited.
        const QModelIndex check = w->proxy()->index(0, CollectionWindow::CheckColumn);
        QVERIFY(!(w->proxy()->flags(check) & Qt::ItemIsEditable));
        waitForWork(*w);
    }

    // Del and the context menu delete rows, Insert and the context menu add
    // one; each is a step of the undo stack. Rows deleted while the analysis
    // runs do not shift its results onto other rows.
    void rowsAreAddedAndDeleted() {
        auto w = makeWindow();
        QByteArray text = "name,sequence\n";
        const char* sequences[] = {"-1 -2 2 1", "1 -2 3 -1 2 -3", "1 2 -1 -2", "1 2 -3 -1 -2 3"};
        for (int k = 0; k < 40; ++k) text += "F" + QByteArray::number(k) + "," + sequences[k % 4] + "\n";
        QVERIFY(w->openFile(write(dir_, QStringLiteral("rows.csv"), text)));
        QTableView* table = w->table();
        const QStringList original = names(*w);
        // The first row goes once the analysis has started, before any of
        // its results are in.
        QCoreApplication::processEvents();
        QVERIFY(w->analysisRunning());
        table->setCurrentIndex(w->proxy()->index(0, 0));
        w->deleteSelectedRows();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));

        // Del on three rows selected together.
        table->setFocus();
        table->selectionModel()->clearSelection();
        for (int r : {3, 4, 10})
            table->selectionModel()->select(w->proxy()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(table, Qt::Key_Delete);
        // The context menu's Delete row.
        chooseFromContextMenu(*w, 0, QStringLiteral("Delete row"));
        QStringList expected = original;
        for (const char* gone : {"F0", "F4", "F5", "F11", "F1"}) expected.removeOne(QLatin1String(gone));
        QCOMPARE(names(*w), expected);
        waitForWork(*w);
        for (int r = 0; r < w->rowCount(); ++r) {
            const cw::FigureRecord rec = cw::analyseFigure(w->field(r, QStringLiteral("sequence")).toStdString());
            QCOMPARE(cell(*w, r, CollectionWindow::CheckColumn).toStdString(), rec.check);
            if (rec.accepted) QCOMPARE(cell(*w, r, CollectionWindow::DesignColumn).toStdString(), rec.design);
        }

        // Add row from the context menu and by Insert: an empty row after
        // the current one, its name open for typing.
        chooseFromContextMenu(*w, 2, QStringLiteral("Add row"));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openEditor(*table)));
        QTest::keyClicks(editor, QStringLiteral("Added"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!openEditor(*table));
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Insert);
        QTRY_VERIFY(openEditor(*table));
        QTest::keyClick(openEditor(*table), Qt::Key_Escape);
        expected.insert(3, QStringLiteral("Added"));
        expected.insert(4, QString());
        QCOMPARE(names(*w), expected);
        QVERIFY(w->isModified());

        // Every step back, in turn, to the file as opened.
        QCOMPARE(w->undoStack()->count(), 6);
        for (int k = 0; k < 6; ++k) QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(names(*w), original);
        QVERIFY(!w->isModified());
        for (int k = 0; k < 6; ++k) QTest::keyClick(table, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(names(*w), expected);
        waitForWork(*w);
        QCOMPARE(cell(*w, 3, CollectionWindow::CheckColumn).toStdString(), cw::analyseFigure("").check);
    }

    // The columns share the table's width, however wide the window.
    void columnsFillTheWidth() {
        auto w = makeWindow();
        QVERIFY(w->openFile(QStringLiteral(CRADLEWISE_SAMPLES_CSV)));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QHeaderView* header = w->table()->horizontalHeader();
        for (int width : {1300, 1900, 1500}) {
            w->resize(width, 600);
            QTRY_COMPARE(header->length(), w->table()->viewport()->width());
            // Wider for a wider window, in the same proportions.
            QVERIFY(header->sectionSize(CollectionWindow::NameColumn) > header->sectionSize(CollectionWindow::CheckColumn));
        }
        const int sequence = header->sectionSize(CollectionWindow::SequenceColumn);
        w->resize(1900, 600);
        QTRY_VERIFY(header->sectionSize(CollectionWindow::SequenceColumn) > sequence);
        waitForWork(*w);
    }

    // "Add current figure" asks in a box wide enough for its title, the name
    // filled in from the row loaded from here or the sample whose checked
    // sequence is the current one.
    void theNameBoxOffersTheLoadedName() {
        auto w = makeWindow();
        QVERIFY(w->openFile(QStringLiteral(CRADLEWISE_SAMPLES_CSV)));
        QString current;
        w->setCurrentSequenceSource([&current] { return current; });
        const auto checked = [](const QString& s) {
            return QString::fromStdString(cw::checkFigure(s.toStdString()).sequence).trimmed();
        };
        w->setFilter(QStringLiteral("Mammoth"));
        w->table()->setCurrentIndex(w->proxy()->index(0, 0));
        w->findChild<QPushButton*>(QStringLiteral("loadButton"))->click();
        const QString mammoth = w->field(11, QStringLiteral("sequence"));
        const QString sample = w->field(0, QStringLiteral("sequence"));
        const struct {
            QString current;
            QString name;
        } cases[] = {
            {checked(mammoth), QStringLiteral("Mammoth")},
            {checked(sample), w->field(0, QStringLiteral("name"))},
            {checked(QStringLiteral("1 2 -1 -3 -2 3")), QString()},
            {QString(), QString()},
        };
        for (const auto& c : cases) {
            current = c.current;
            QCOMPARE(w->suggestedName(), c.name);
            const auto box = w->createNameDialog();
            QCOMPARE(box->textValue(), c.name);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            const QString title = box->windowTitle();
            QCOMPARE(title, QStringLiteral("Add current figure"));
            // The title bar holds the whole title beside its buttons.
            QVERIFY2(box->width() >= box->fontMetrics().horizontalAdvance(title) + 150,
                     qPrintable(QString::number(box->width())));
            QVERIFY(box->findChild<QLineEdit*>()->width() >= 300);
        }
        waitForWork(*w);
    }

    // A semicolon Windows-1252 file opens, says how it was read, and saves
    // in UTF-8 with its semicolons; a file still refused says what to do.
    void spreadsheetFilesOpenAndSaveInUtf8() {
        auto w = makeWindow();
        const QString path = write(dir_, QStringLiteral("excel.csv"),
                                   "name;sequence;notes\r\n\"Caf\xE9; \x80\";-1 -2 2 1;na\xEFve, \x93x\x94\r\n");
        QVERIFY(w->openFile(path));
        QCOMPARE(w->field(0, QStringLiteral("name")), QStringLiteral("Café; €"));
        QCOMPARE(w->field(0, QStringLiteral("notes")), QStringLiteral("naïve, “x”"));
        for (const char* words : {"Windows-1252", "semicolon", "saved as UTF-8"}) {
            QVERIFY2(w->fileFormat().contains(QLatin1String(words)), qPrintable(w->fileFormat()));
            QVERIFY2(w->lastMessage().contains(QLatin1String(words)), qPrintable(w->lastMessage()));
            QVERIFY(w->findChild<QLabel*>(QStringLiteral("formatLabel"))->text().contains(QLatin1String(words)));
        }
        waitForWork(*w);
        QCOMPARE(cell(*w, 0, CollectionWindow::VerdictColumn), QStringLiteral("unknot"));
        QVERIFY(w->saveFile(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        QCOMPARE(saved, QByteArray("\xEF\xBB\xBFname;sequence;notes\r\n\"Café; €\";-1 -2 2 1;naïve, “x”\r\n"));
        QVERIFY(w->openFile(path));
        QVERIFY2(w->fileFormat().startsWith(QStringLiteral("UTF-8")), qPrintable(w->fileFormat()));
        QCOMPARE(w->field(0, QStringLiteral("name")), QStringLiteral("Café; €"));

        warnings_.clear();
        QVERIFY(!w->openFile(write(dir_, QStringLiteral("zero.csv"), QByteArray("name,sequence\nA\0,1 -1\n", 22))));
        QVERIFY2(w->lastMessage().contains(QStringLiteral("line 2, column 2")), qPrintable(w->lastMessage()));
        QVERIFY2(w->lastMessage().contains(QStringLiteral("save the file again as UTF-8")), qPrintable(w->lastMessage()));
        QCOMPARE(warnings_.size(), 1);
        waitForWork(*w);
    }

    // Ctrl+S saves where the collection came from (asking for a file only
    // when it has none); Ctrl+Shift+S always asks for a new one.
    void saveKeys() {
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const struct {
            Qt::KeyboardModifiers modifiers;
            int asked;         // file names asked for so far
            const char* file;  // the collection's file after the key
            int rows;          // rows in that file
        } steps[] = {{Qt::ControlModifier, 1, "keys.csv", 1},
                     {Qt::ControlModifier, 1, "keys.csv", 2},
                     {Qt::ControlModifier | Qt::ShiftModifier, 2, "keys2.csv", 3}};
        for (const auto& step : steps) {
            user_.saveTo = dir_.filePath(QLatin1String(step.file));
            w->addFigure(QStringLiteral("Loop"), QStringLiteral("-1 -2 2 1"));
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            QTest::keyClick(w.get(), Qt::Key_S, step.modifiers);
            QCOMPARE(user_.pathsAsked, step.asked);
            QVERIFY(!w->isModified());
            QCOMPARE(QFileInfo(w->fileName()).fileName(), QLatin1String(step.file));
            QFile f(w->fileName());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll().count("-1 -2 2 1"), step.rows);
        }
        waitForWork(*w);
    }
};

QTEST_MAIN(TestCollectionWindow)
#include "test_collection_window.moc"
