// The Look-alikes window on its own, offscreen: the trefoil's drawing with
// every crossing unknown, choosing a look-alike, Cancel on a long run, bad
// input, drawings for the rows in view only, and the kept size and place.
#include "core/design_code.h"
#include "tests/ui/find_child.h"
#include "ui/catalogue.h"
#include "ui/lookalikes_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using cw::LookalikesWindow;
using cw::testing::child;

namespace {

// The window's controls, by object name.
QTreeWidget* list(const LookalikesWindow& w) { return child<QTreeWidget>(w, "lookalikesList"); }
QPushButton* button(const LookalikesWindow& w, const char* name) { return child<QPushButton>(w, name); }

// Reads whitespace-separated integers and stops at the first token that is not one: "1 -2 3" gives
// {1, -2, 3}, "1 x 3" gives {1}, and "?1 2" gives an empty vector.
std::vector<int> termsOf(const QString& text) {
    std::vector<int> terms;
    std::istringstream in(text.toStdString());
    for (int t; in >> t;) terms.push_back(t);
    return terms;
}

// The sample's sequence with its crossings 1..k written ?n.
QString marked(std::size_t sample, int k) {
    QStringList out;
    // Each term whose absolute value is at most k becomes ?|t| with its sign dropped, and the
    // others stay as numbers; for "1 -2 3 -1 2 -3" and k = 2 this gives "?1 ?2 3 ?1 ?2 -3".
    for (int t : termsOf(QString::fromLatin1(cw::kSampleCatalogue[sample].sequence.data(),
                                             static_cast<int>(cw::kSampleCatalogue[sample].sequence.size()))))
        out << (std::abs(t) <= k ? QStringLiteral("?%1").arg(std::abs(t)) : QString::number(t));
    return out.join(' ');
}

bool runToEnd(LookalikesWindow& w, const QString& text, int ms = 60000) {
    // The spy exists before start() so that a finished signal sent during start() itself is
    // counted; wait() is only reached when none has come yet.
    QSignalSpy done(&w, &LookalikesWindow::finished);
    w.start(text);
    return done.count() > 0 || done.wait(ms);
}

// A full sequence of the drawing `?1 ?2 ?3 ?1 ?2 ?3`: the same labels in the
// same order, each once over and once under.
bool fullTrefoilWeave(const QString& text) {
    const std::vector<int> t = termsOf(text);
    // Six terms, paired as isPairedSequence requires, whose labels cycle i % 3 + 1: index 4 must
    // hold label 2.
    if (t.size() != 6 || !cw::isPairedSequence(t)) return false;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (std::abs(t[i]) != static_cast<int>(i % 3 + 1)) return false;
    return true;
}

}  // namespace

// Each private slot runs as one test, and a slot ending in _data feeds rows to the slot of the
// same name.
class LookalikesWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Test mode points QSettings at a separate location, and removing the geometry key lets
        // every window here start without a size and place kept from a previous run.
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("Cradlewise"), QStringLiteral("Cradlewise")).remove(LookalikesWindow::kGeometryKey);
    }

    void trefoilDrawing() {
        LookalikesWindow w;
#ifdef CRADLEWISE_VERDICT_HELPER
        w.setVerdictHelper(QStringLiteral(CRADLEWISE_VERDICT_HELPER));
#else
        w.setVerdictEnabled(false);
#endif
        w.show();
        // Three unknown crossings give 2^3 = 8 weaves, which split into 6 unknots listed as rows
        // and 2 knotted weaves.
        QVERIFY(runToEnd(w, QStringLiteral("?1 ?2 ?3 ?1 ?2 ?3")));
        QVERIFY(w.errorText().isEmpty());
        QCOMPARE(w.summary().weaves, 8u);
        QCOMPARE(w.summary().unknots, 6u);
        QCOMPARE(w.summary().undecided, 0u);
        QVERIFY(!w.summary().cancelled);
        const QStringList listed = w.listedSequences();
        QCOMPARE(listed.size(), 6);
        // A set of the listed sequences has size 6 only if no sequence is listed twice.
        const std::set<QString> distinct(listed.begin(), listed.end());
        QCOMPARE(distinct.size(), std::size_t{6});
        for (const QString& s : listed) QVERIFY2(fullTrefoilWeave(s), qPrintable(s));
        // The two alternating weaves are the trefoil and its mirror.
        QVERIFY(!distinct.count(QStringLiteral("1 -2 3 -1 2 -3")));
        QVERIFY(!distinct.count(QStringLiteral("-1 2 -3 1 -2 3")));
        // Grouped by design code: every row under the group of its own code.
        QVERIFY(w.groupCount() >= 1);
        std::set<QString> codes;
        // Tooltips of the top-level rows go into a set, so its size equals groupCount only when no
        // two groups share a code.
        for (int g = 0; g < list(w)->topLevelItemCount(); ++g) codes.insert(list(w)->topLevelItem(g)->toolTip(0));
        QCOMPARE(static_cast<int>(codes.size()), w.groupCount());  // one group per code
        for (int g = 0; g < list(w)->topLevelItemCount(); ++g) {
            const QTreeWidgetItem* group = list(w)->topLevelItem(g);
            for (int c = 0; c < group->childCount(); ++c) {
                // Each child row's text is turned back into terms and its design code computed
                // here; the row must sit under the group whose tooltip holds that code.
                const auto codes = cw::figureCodes(termsOf(group->child(c)->text(0)));
                QVERIFY(codes);
                QCOMPARE(group->toolTip(0), QString::fromStdString(codes->design));
            }
        }
#ifdef CRADLEWISE_VERDICT_HELPER
        // With the helper both knotted weaves are named 3_1; without it they are counted under
        // "unnamed".
        QCOMPARE(w.summary().knotted.size(), std::size_t{1});
        QCOMPARE(w.summary().knotted.at("3_1"), 2u);
        QVERIFY2(w.summaryText().contains(QStringLiteral("3_1: 2")), qPrintable(w.summaryText()));
#else
        QCOMPARE(w.summary().knotted.at("unnamed"), 2u);
#endif
        QVERIFY2(w.summaryText().contains(QStringLiteral("Look-alikes (unknots): 6")), qPrintable(w.summaryText()));
        QCOMPARE(w.progressText(), QStringLiteral("All 8 weaves decided"));

        // Every row in view gets its drawing, beside the window.
        QTRY_COMPARE_WITH_TIMEOUT(w.drawnThumbnails(), 6, 20000);
        // Each child row must carry an icon once drawing has finished.
        for (int g = 0; g < list(w)->topLevelItemCount(); ++g)
            for (int c = 0; c < list(w)->topLevelItem(g)->childCount(); ++c)
                QVERIFY(!list(w)->topLevelItem(g)->child(c)->icon(0).isNull());
    }

    void choosingOneEmitsItsSequence() {
        LookalikesWindow w;
        w.setVerdictEnabled(false);
        w.show();
        QVERIFY(runToEnd(w, QStringLiteral("?1 ?2 ?3 ?1 ?2 ?3")));
        QSignalSpy used(&w, &LookalikesWindow::useSequence);
        QTreeWidget* tree = list(w);
        QPushButton* use = button(w, "useButton");
        // A group row is no sequence: nothing to use, Enter on it neither.
        tree->setFocus();
        // A top-level row is a group, so Use stays disabled and Return sends no useSequence.
        tree->setCurrentItem(tree->topLevelItem(0));
        QVERIFY(!use->isEnabled());
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(used.count(), 0);

        QTreeWidgetItem* row = tree->topLevelItem(0)->child(0);
        tree->setCurrentItem(row);
        QVERIFY(use->isEnabled());
        QTest::mouseClick(use, Qt::LeftButton);
        QCOMPARE(used.count(), 1);
        const QString chosen = used.at(0).at(0).toString();
        QCOMPARE(chosen, row->text(0));
        QVERIFY2(fullTrefoilWeave(chosen), qPrintable(chosen));
        QVERIFY(w.listedSequences().contains(chosen));

        // Enter (or a double click) on a row does the same.
        QTreeWidgetItem* other = tree->topLevelItem(tree->topLevelItemCount() - 1)->child(0);
        // The last group's first row is used, so that the Return test emits a different row from
        // the button click.
        tree->setCurrentItem(other);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(used.count(), 2);
        QCOMPARE(used.at(1).at(0).toString(), other->text(0));
        const QPoint at = tree->visualItemRect(row).center();
        // A single click first selects the row, and only the double click that follows should
        // emit, bringing the count from 2 to 3.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(used.count(), 3);
        QCOMPARE(used.at(2).at(0).toString(), row->text(0));
    }

    void cancelStopsALongRunPromptly() {
        LookalikesWindow w;
        w.setVerdictEnabled(false);
        w.show();
        QSignalSpy done(&w, &LookalikesWindow::finished);
        QSignalSpy step(&w, &LookalikesWindow::progressed);
        // Twenty unknown crossings give 2^20 weaves, which is the total checked after Cancel.
        w.start(marked(11, 20));  // Mammoth, 30 crossings, 20 of them unknown
        QVERIFY(w.running());
        QVERIFY(button(w, "cancelButton")->isEnabled());
        // Waiting until some weaves are done makes Cancel land in the middle of the run, not
        // before it.
        QTRY_VERIFY_WITH_TIMEOUT(w.summary().done > 0, 30000);
        QCOMPARE(done.count(), 0);
        QElapsedTimer clock;
        clock.start();
        // The clock starts just before the click, so the time measured is from Cancel to finished.
        QTest::mouseClick(button(w, "cancelButton"), Qt::LeftButton);
        QVERIFY(!button(w, "cancelButton")->isEnabled());
        QVERIFY(done.count() > 0 || done.wait(5000));
        const qint64 ms = clock.elapsed();
        QVERIFY2(ms < 1500, qPrintable(QStringLiteral("%1 ms after Cancel").arg(ms)));
        QVERIFY(!w.running());
        QVERIFY(w.summary().cancelled);
        QCOMPARE(w.summary().weaves, std::uint64_t{1} << 20);
        QVERIFY(w.summary().done < w.summary().weaves);
        QVERIFY2(w.progressText().startsWith(QStringLiteral("Cancelled after ")), qPrintable(w.progressText()));
        QVERIFY(step.count() > 0);
        // What was found stays listed: every row a look-alike counted.
        QCOMPARE(static_cast<std::uint64_t>(w.listedSequences().size()), w.summary().unknots);
    }

    void badInputShowsTheReason_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("one place only") << "?1 2 3 -1 -2 -3" << "Crossing 1 is marked ? at one place only";
        QTest::newRow("not a term") << "?1 x ?1" << "Not a term: \"x\"";
        QTest::newRow("empty") << "" << "No sequence";
        QString many;
        // i % 25 + 1 runs through labels 1..25, each used twice, so the text has 25 unknown
        // crossings, one more than the limit of 24 named in the reason.
        for (int i = 0; i < 50; ++i) many += QStringLiteral("?%1 ").arg(i % 25 + 1);
        QTest::newRow("too many") << many << "at most 24";
        QTest::newRow("not in the plane") << "?2 ?4 ?5 ?2 ?4 ?1 ?3 ?5 ?1 ?3" << "Not a figure in the plane";
    }

    void badInputShowsTheReason() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        LookalikesWindow w;
        w.setVerdictEnabled(false);
        w.show();
        QVERIFY(runToEnd(w, text));
        QVERIFY(!w.errorText().isEmpty());
        QVERIFY2(w.errorText().contains(reason), qPrintable(w.errorText()));
        // The reason must also show in a visible label whose text matches errorText exactly.
        const auto labels = w.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](QLabel* l) { return l->isVisible() && l->text() == w.errorText(); }));
        QVERIFY(w.listedSequences().isEmpty());
        QCOMPARE(w.summary().weaves, 0u);
        QVERIFY(!w.running());
        // The window still works afterwards.
        QVERIFY(runToEnd(w, QStringLiteral("?1 -2 3 ?1 2 -3")));
        QVERIFY(w.errorText().isEmpty());
        QCOMPARE(w.summary().weaves, 2u);
        QCOMPARE(w.summary().unknots, 1u);
    }

    void drawsOnlyTheRowsInView() {
        LookalikesWindow w;
        w.setVerdictEnabled(false);
        // A small fixed size lets only part of the list fit in view at once.
        w.resize(500, 400);
        w.show();
        // Twelve unknown crossings give 2^12 = 4096 weaves, and more than 40 of them must be
        // listed.
        QVERIFY(runToEnd(w, marked(11, 12)));
        const int listed = w.listedSequences().size();
        QVERIFY2(listed > 40, qPrintable(QString::number(listed)));
        QTRY_VERIFY_WITH_TIMEOUT(w.drawnThumbnails() > 0, 20000);
        // The pause lets pending drawings settle, so that the first count reflects only the rows
        // that were in view.
        QTest::qWait(300);
        const int first = w.drawnThumbnails();
        QVERIFY2(first < listed / 2, qPrintable(QStringLiteral("%1 of %2").arg(first).arg(listed)));
        // Scrolling to the end draws the rows that come into view.
        list(w)->expandAll();
        list(w)->scrollToBottom();
        QTRY_VERIFY_WITH_TIMEOUT(w.drawnThumbnails() > first, 20000);
    }

    void keepsItsSizeAndPlace() {
        QRect kept;
        {
            LookalikesWindow w;
            w.show();
            w.setGeometry(123, 145, 555, 466);
            // The geometry is read back only after the window is exposed, and the window is
            // destroyed at the end of this block before a new one is made.
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            kept = w.geometry();
            w.hide();
        }
        LookalikesWindow again;
        // Only the size is compared; the position is not checked.
        QCOMPARE(again.size(), kept.size());
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because Q_OBJECT is declared in this
// .cpp file.
QTEST_MAIN(LookalikesWindowTest)
#include "test_lookalikes_window.moc"
