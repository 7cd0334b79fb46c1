// The main window as a new user meets it: the Suggest progress box, the
// verdict line after an analysis, long entries and inputs, the sample box,
// Enter in the weave entry, resizing, the hint line, tooltips, the icon and
// the remembered place of the Suggest box.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include "tests/ui/answer_user.h"
#include "tests/ui/find_child.h"
#include "core/plain_model.h"
#include "ui/catalogue.h"
#include "ui/collection_window.h"
#include "ui/lom01.h"
#include "ui/lookalikes_link.h"
#include "ui/trace_window.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/suggest_dialog.h"
#include "ui/suggest_runner.h"

using cw::Control;
using cw::MainWindow;
using cw::testing::child;
using cw::testing::nextText;

namespace {

const std::string kUnravels = "UNRAVELS (with any weave changes applied) TO AN OPEN LOOP";

// A shown window whose boxes are recorded instead of opened.
struct Fixture {
    cw::testing::AnswerUser user;  // declared first: outlives the window
    std::unique_ptr<MainWindow> w = std::make_unique<MainWindow>();
    std::vector<std::string> boxes;  // the plain box's texts, lines joined by "\r\n"
    std::vector<std::pair<std::string, std::string>> infoBoxes;  // the window's own: caption, text
    // Takes the outcome shown in the Suggest box and picks the entry to use
    // (empty: closes the box).
    std::function<std::string(const cw::SuggestResult&)> suggest;

    explicit Fixture(bool verdict = false) {
        user.onDialog = [this](QDialog& d) { return answer(d); };
        w->setAskUser(&user);
        if (!verdict) w->setVerdictEnabled(false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    int answer(QDialog& d) {
        if (auto* s = qobject_cast<cw::SuggestDialog*>(&d)) {
            const std::string entry = suggest ? suggest(s->result()) : std::string();
            if (entry.empty() || !s->choose(entry)) return QDialog::Rejected;
            return QDialog::Accepted;
        }
        auto* box = qobject_cast<QMessageBox*>(&d);
        if (!box) return QDialog::Rejected;
        QString text = box->text();
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        if (box->windowTitle() == QStringLiteral("Help"))
            boxes.push_back(text.toStdString());
        else
            infoBoxes.emplace_back(box->windowTitle().toStdString(), text.toStdString());
        return QMessageBox::Ok;
    }
    void type(const std::string& text) { w->setText(Control::Inputpanel, text); }
    void load(int item) {
        QComboBox* samples = child<QComboBox>(*w, "Samples");
        samples->setCurrentIndex(item);
        emit samples->activated(item);
    }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Clicks the window's button of that object name.
    void click(const char* button) { click(child<QPushButton>(*w, button)); }
    std::string t(Control c) const { return w->text(c); }
};

// Every progress box the window has, shown or not.
QList<QProgressDialog*> progressBoxes(const QWidget& w) { return w.findChildren<QProgressDialog*>(); }

bool anyVisible(const QList<QProgressDialog*>& boxes) {
    for (const QProgressDialog* b : boxes)
        if (b->isVisible()) return true;
    return false;
}

// A figure whose weave search runs for a good while: a chain of trefoils,
// each needing a weave change of its own.
std::string trefoilChain(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const int a = 3 * i + 1, b = a + 1, c = a + 2;
        out += std::to_string(a) + " " + std::to_string(-b) + " " + std::to_string(c) + " " + std::to_string(-a) +
               " " + std::to_string(b) + " " + std::to_string(-c) + " ";
    }
    return out;
}

}  // namespace

class WindowUseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void progressBoxNeverOutlivesTheSearch();
    void progressBoxShowsSoonOnALongSearch();
    void changedSequenceBoxHasItsOwnCaption();
    void verdictLineAfterAnAnalysis_data();
    void verdictLineAfterAnAnalysis();
    void longWeaveEntryIsTakenWhole();
    void longInputLineStaysResponsive();
    void sampleNamesShowFromTheFirstLetter();
    void enterInTheWeaveEntryChangesTheWeave();
    void windowGrowsAndShrinks();
    void openingSizeFitsTheScreen_data();
    void openingSizeFitsTheScreen();
    void hintLineSaysWhatWasNotRead_data();
    void hintLineSaysWhatWasNotRead();
    void everyControlHasATooltipThatLeavesTheMessageLineFree();
    void windowIcon();
    void suggestBoxRemembersItsPlace();
    void otherWindowsFeedTheMainWindow();
};

void WindowUseTest::initTestCase() {
    // Settings go to a directory of the test's own.
    QStandardPaths::setTestModeEnabled(true);
    QSettings(QStringLiteral("Cradlewise"), QStringLiteral("Cradlewise")).clear();
}

void WindowUseTest::progressBoxNeverOutlivesTheSearch() {
    // LOM Figure 1: the result comes within a moment and its box stays open
    // (a nested event loop, as a modal box has) for longer than the
    // progress box's delay. No progress box may show up meanwhile, nor
    // after the box closes; the same with no sequence stored.
    for (bool stored : {true, false}) {
        Fixture f;
        bool sawProgress = false;
        int results = 0;
        f.suggest = [&](const cw::SuggestResult&) {
            ++results;
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] { sawProgress |= anyVisible(progressBoxes(*f.w)); });
            poll.start(50);
            QTimer::singleShot(1500, &loop, &QEventLoop::quit);
            loop.exec();
            return std::string();
        };
        if (stored) {
            f.load(0);
            f.click("Button1");
        }
        QSignalSpy finished(f.w.get(), &MainWindow::suggestFinished);
        f.click("SuggestButton");
        QVERIFY(finished.wait(10000));
        QCOMPARE(results, 1);
        QVERIFY(!sawProgress);
        QTest::qWait(int(cw::SuggestRunner::kProgressDelay.count()) * 2);
        QVERIFY(!anyVisible(progressBoxes(*f.w)));
        QVERIFY(progressBoxes(*f.w).isEmpty());
        QVERIFY(child<QPushButton>(*f.w, "SuggestButton")->isEnabled());
    }
}

void WindowUseTest::progressBoxShowsSoonOnALongSearch() {
    Fixture f;
    cw::SuggestOptions slow;
    slow.budget = std::chrono::milliseconds(3000);
    f.w->setSuggestOptions(slow);
    int results = 0;
    f.suggest = [&](const cw::SuggestResult&) {
        ++results;
        // The progress box is gone before the result is shown.
        if (anyVisible(progressBoxes(*f.w))) results = -100;
        return std::string();
    };
    f.type(trefoilChain(30));
    f.click("Button1");
    QCOMPARE(f.t(Control::Label8), std::string());
    QSignalSpy finished(f.w.get(), &MainWindow::suggestFinished);
    QElapsedTimer clock;
    clock.start();
    f.click("SuggestButton");
    QTRY_VERIFY_WITH_TIMEOUT(anyVisible(progressBoxes(*f.w)), 2000);
    QVERIFY2(clock.elapsed() < 700, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(f.w->suggestRunning());
    // Cancel ends the search at once, and the box with it.
    QProgressDialog* box = progressBoxes(*f.w).value(0);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Suggest"));
    QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(finished.wait(2000));
    QCOMPARE(results, 1);
    QVERIFY(!f.w->suggestRunning());
    QVERIFY(progressBoxes(*f.w).isEmpty());
}

void WindowUseTest::changedSequenceBoxHasItsOwnCaption() {
    Fixture f;
    f.suggest = [](const cw::SuggestResult&) { return std::string(); };
    QSignalSpy finished(f.w.get(), &MainWindow::suggestFinished);
    f.load(1);
    f.click("Button1");
    f.click("SuggestButton");
    f.load(5);
    f.click("Button1");
    QVERIFY(finished.wait(10000));
    QVERIFY(!f.w->suggestRunning());
    QCOMPARE(f.infoBoxes.size(), std::size_t(1));
    QCOMPARE(f.infoBoxes[0].first, std::string("Suggest"));
    QCOMPARE(f.infoBoxes[0].second, std::string("The sequence changed while the search ran: press Suggest again."));
    QVERIFY(f.boxes.empty());
}

void WindowUseTest::verdictLineAfterAnAnalysis_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("weave");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("before");  // the line after Check Input (and the weave change)
    QTest::addColumn<QString>("after");   // the line after Analyse Sequence
    const QString unravels = QString::fromStdString(kUnravels);
    const QString notPlanar =
        QStringLiteral("Not planar: no drawing in the plane has its crossings in this order, so it describes no "
                       "string figure");
    QTest::newRow("not planar, unravelled") << "1 2 3 -1 4 -5 -2 -4 5 -3" << "" << unravels << notPlanar << notPlanar;
    QTest::newRow("unknot, unravelled") << "-1 -2 2 1" << "" << unravels << "Unknot"
                                        << "Unknot [the moves unravel it].";
    QTest::newRow("weave change, unravelled") << "3 -4 -5 -2 1 -3 4 5 2 -1" << "1" << unravels << "Unknot"
                                              << "Unknot [the moves unravel it].";
    QTest::newRow("trefoil, left") << "1 -2 3 -1 2 -3" << ""
                                   << "Try changing the weave of reversible groups"
                                   << "Knotted, trefoil (3_1)" << "Knotted, trefoil (3_1)";
}

void WindowUseTest::verdictLineAfterAnAnalysis() {
#ifdef CRADLEWISE_VERDICT_HELPER
    QFETCH(QString, input);
    QFETCH(QString, weave);
    QFETCH(QString, message);
    QFETCH(QString, before);
    QFETCH(QString, after);
    Fixture f(true);
    f.w->setVerdictHelper(CRADLEWISE_VERDICT_HELPER);
    QLineEdit* line = child<QLineEdit>(*f.w, "VerdictLine");
    QSignalSpy shown(f.w.get(), &MainWindow::verdictShown);
    f.type(input.toStdString());
    f.click("Button1");
    if (!weave.isEmpty()) {
        child<QLineEdit>(*f.w, "Edit2")->setText(weave);
        f.click("Button4");
    }
    const QString first = nextText(shown);
    QVERIFY2(first.startsWith(before), qPrintable(first));
    QCOMPARE(line->text(), first);
    shown.clear();
    f.click("Button2");
    QCOMPARE(QString::fromStdString(f.t(Control::Label8)), message);
    const QString second = nextText(shown);
    QVERIFY2(second.startsWith(after), qPrintable(second));
    QCOMPARE(line->text(), second);
    // Clear Input leaves no figure, and no verdict.
    f.click("Button6");
    QCOMPARE(line->text(), QString());
#else
    QSKIP("built without the verdict helper");
#endif
}

void WindowUseTest::longWeaveEntryIsTakenWhole() {
    // The window and the plain model take the same entry the same way.
    const std::string entry = std::string(32767, ' ') + "2";
    Fixture f;
    f.type("1 -2 3 -1 2 -3");
    f.click("Button1");
    child<QLineEdit>(*f.w, "Edit2")->setText(QString::fromStdString(entry));
    QCOMPARE(f.t(Control::Edit2), entry);
    f.click("Button4");

    cw::PlainModel plain;
    cw::TLOM01 lom(plain);
    lom.FormCreate();
    plain.setText(Control::Inputpanel, "1 -2 3 -1 2 -3");
    lom.Button1Click();
    plain.setText(Control::Edit2, entry);
    lom.Button4Click();

    QCOMPARE(f.t(Control::SeqMemo), plain.text(Control::SeqMemo));
    QCOMPARE(f.t(Control::WeaveMemo), std::string("2 "));
    QCOMPARE(f.t(Control::WeaveMemo), plain.text(Control::WeaveMemo));
    QCOMPARE(f.t(Control::Label8), plain.text(Control::Label8));
}

void WindowUseTest::longInputLineStaysResponsive() {
    // A megabyte on one line, pasted in: laid out in time that grows with
    // its length (wrapping at word boundaries took the square of it, many
    // seconds), checked and refused at once.
    Fixture f;
    QApplication::clipboard()->setText(QString(1 << 20, u'-'));
    QElapsedTimer clock;
    clock.start();
    QPlainTextEdit* input = child<QPlainTextEdit>(*f.w, "Inputpanel");
    input->setFocus();
    input->paste();
    QApplication::processEvents();
    const qint64 pasted = clock.elapsed();
    QCOMPARE(input->document()->characterCount(), (1 << 20) + 1);
    QVERIFY2(pasted < 5000, qPrintable(QString::number(pasted)));
    clock.restart();
    f.click("Button1");
    QApplication::processEvents();
    QCOMPARE(f.t(Control::Label8), std::string("SEQUENCE INVALID:  -- is not permitted"));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    clock.restart();
    f.click("Button6");
    QApplication::processEvents();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // A sequence of the usual size wraps between its terms again.
    f.type("1 -1");
    QCOMPARE(input->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    qInfo("paste and layout of 1 MB: %lld ms", pasted);
}

void WindowUseTest::sampleNamesShowFromTheFirstLetter() {
    Fixture f;
    QLineEdit* edit = child<QComboBox>(*f.w, "Samples")->lineEdit();
    for (int item : {3, 8, 10, 12}) {
        f.load(item);
        // Focus goes elsewhere, as when the user presses Check Input.
        f.click("Button1");
        QCOMPARE(edit->text().toStdString(), std::string(cw::kSampleItems[std::size_t(item)]));
        QCOMPARE(edit->cursorPosition(), 0);
        // The first letter is drawn at the left of the field.
        const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY(cursor.left() < edit->fontMetrics().horizontalAdvance(edit->text().left(1)));
    }
}

void WindowUseTest::enterInTheWeaveEntryChangesTheWeave() {
    Fixture f;
    f.type("1 -2 3 -1 2 -3");
    f.click("Button1");
    QLineEdit* entry = child<QLineEdit>(*f.w, "Edit2");
    entry->setFocus();
    QTest::keyClicks(entry, "2");
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(f.t(Control::WeaveMemo), std::string("2 "));
    QCOMPARE(f.t(Control::SeqMemo), std::string("1 2 3 -1 -2 -3 "));
    // The keypad's Enter too.
    entry->setText(QStringLiteral("3"));
    QTest::keyClick(entry, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.t(Control::WeaveMemo), std::string("2 3 "));
}

void WindowUseTest::windowGrowsAndShrinks() {
    Fixture f;
    MainWindow& w = *f.w;
    QCOMPARE(w.size(), MainWindow::kDesignedSize);
    QVERIFY(w.maximumWidth() > 2000 && w.maximumHeight() > 2000);
    QCOMPARE(w.minimumSize(), MainWindow::kMinimumSize);

    const auto geometryOf = [&](const char* name) { return w.findChild<QWidget*>(name)->geometry(); };
    const QStringList names = {"Quit",    "Inputpanel", "Button1", "Button2",  "SuggestButton", "VerdictLine",
                               "Button4", "Edit2",      "Label3",  "Label5",   "Bevel4",        "Messages",
                               "Input",   "Sequence",   "Button5", "FigureButton", "Button6",   "Label9",
                               "SeqMemo", "WeaveMemo",  "Samples", "Label1", "TraceButton", "CollectionButton",
                               "LookalikesButton"};
    std::map<QString, QRect> designed;
    for (const QString& n : names) designed[n] = geometryOf(n.toLatin1().constData());

    // Larger: the memos, the verdict line and the message frame widen, the
    // memos grow taller, the right-hand controls follow the right edge.
    w.resize(1300, 651);
    QTRY_COMPARE(w.size(), QSize(1300, 651));
    for (const char* grows : {"Inputpanel", "SeqMemo", "VerdictLine", "Bevel4", "WeaveMemo"})
        QCOMPARE(geometryOf(grows).width(), designed[grows].width() + 316);
    QCOMPARE(geometryOf("Inputpanel").height() + geometryOf("SeqMemo").height(),
             designed["Inputpanel"].height() + designed["SeqMemo"].height() + 200);
    for (const char* right : {"Quit", "Button5", "FigureButton", "TraceButton", "CollectionButton", "Button6"})
        QCOMPARE(geometryOf(right).right(), 1300 - (984 - 1 - designed[right].right()) - 1);
    QCOMPARE(geometryOf("Button2").top(), designed["Button2"].top() + 200);
    QCOMPARE(geometryOf("Bevel4").bottom(), designed["Bevel4"].bottom() + 200);
    // Back at the designed size, everything is where it was designed.
    w.resize(MainWindow::kDesignedSize);
    QTRY_COMPARE(w.size(), MainWindow::kDesignedSize);
    for (const QString& n : names) QCOMPARE(geometryOf(n.toLatin1().constData()), designed[n]);

    // At the smallest size every control shows whole, and none covers another.
    w.resize(MainWindow::kMinimumSize);
    QTRY_COMPARE(w.size(), MainWindow::kMinimumSize);
    for (const QString& n : names) {
        const QRect g = geometryOf(n.toLatin1().constData());
        QVERIFY2(w.rect().contains(g), qPrintable(n));
        QVERIFY2(g.width() >= 20 && g.height() >= 10, qPrintable(n));
        for (const QString& m : names) {
            if (m == n || n == "Bevel4" || m == "Bevel4") continue;  // the frame holds the message line
            QVERIFY2(!g.intersects(geometryOf(m.toLatin1().constData())), qPrintable(n + " / " + m));
        }
    }
}

void WindowUseTest::openingSizeFitsTheScreen_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("opens");
    QTest::newRow("large screen") << QSize(1920, 1080) << MainWindow::kDesignedSize;
    QTest::newRow("exactly enough") << QSize(984 + 19 + 16, 451 + 80 + 32) << MainWindow::kDesignedSize;
    // 1400 pixels at a scale factor of 1.5.
    QTest::newRow("scaled") << QSize(933, 576) << QSize(933 - 19 - 16, 451);
    QTest::newRow("tiny") << QSize(640, 400) << MainWindow::kMinimumSize;
}

void WindowUseTest::openingSizeFitsTheScreen() {
    QFETCH(QSize, screen);
    QFETCH(QSize, opens);
    QCOMPARE(MainWindow::openingSize(screen), opens);
}

void WindowUseTest::hintLineSaysWhatWasNotRead_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("grey");
    const QString start =
        QStringLiteral("To start, pick a sample or type a sequence in Input, then press Check Input.");
    QTest::newRow("cut") << "1 -1 2 -2 x 7" << "Read up to the x in column 11; the rest was ignored." << true;
    QTest::newRow("refused after the cut")
        << "1 -1 2 x -2"
        << "Read up to the x in column 8: type each crossing as a number, n when the string passes over it and -n "
           "when under."
        << false;
    QTest::newRow("nothing cut") << "1 -1 2 -2" << start << false;
    QTest::newRow("only spaces and Enter cut") << "1 -1 2 -2 \r\n  " << start << false;
    QTest::newRow("a sample's sequence") << "-1 -2 2 1" << "Input holds the sample \"Opening A\"." << false;
}

void WindowUseTest::hintLineSaysWhatWasNotRead() {
    QFETCH(QString, input);
    QFETCH(QString, hint);
    QFETCH(bool, grey);
    Fixture f;
    const std::string message = f.t(Control::Label8);
    f.type(input.toStdString());
    f.click("Button1");
    QLabel* hintLine = child<QLabel>(*f.w, "Label2");
    QCOMPARE(hintLine->text(), hint);
    const QColor shown = hintLine->palette().color(QPalette::WindowText);
    QCOMPARE(shown == QColor(Qt::gray), grey);
    // Never in the message line itself.
    QVERIFY(!child<QLabel>(*f.w, "Label8")->text().contains(QStringLiteral("Read up to")));
    // Clear Input brings the start hint back.
    f.click("Button6");
    QVERIFY(hintLine->text().startsWith(QStringLiteral("To start")));
    (void)message;
}

void WindowUseTest::everyControlHasATooltipThatLeavesTheMessageLineFree() {
    Fixture f;
    const char* controls[] = {"Inputpanel", "Button1", "Samples",   "Button6",     "SeqMemo",
                              "Button2",    "SuggestButton", "Button4", "Edit2", "WeaveMemo",
                              "VerdictLine", "FigureButton", "Button5", "Quit",  "Label8",
                              "TraceButton", "CollectionButton", "LookalikesButton"};
    auto* bevel = f.w->findChild<QWidget*>("Bevel4");
    const QRect message(bevel->mapToGlobal(QPoint(0, 0)), bevel->size());
    for (const char* name : controls) {
        auto* c = f.w->findChild<QWidget*>(name);
        QVERIFY2(c && !c->toolTip().isEmpty(), name);
        // The pointer rests low on the control, just above the message line
        // for those next to it.
        const QPoint local(c->width() / 2, c->height() - 2);
        QHelpEvent event(QEvent::ToolTip, local, c->mapToGlobal(local));
        QApplication::sendEvent(c, &event);
        QWidget* tip = nullptr;
        QTRY_VERIFY2((tip = [] {
                          for (QWidget* t : QApplication::topLevelWidgets())
                              if (t->inherits("QTipLabel") && t->isVisible()) return t;
                          return static_cast<QWidget*>(nullptr);
                      }()) != nullptr,
                     name);
        QCOMPARE(static_cast<QLabel*>(tip)->text(), c->toolTip());
        QVERIFY2(!tip->geometry().intersects(message),
                 qPrintable(QStringLiteral("%1: tip %2,%3 %4x%5").arg(name).arg(tip->x()).arg(tip->y())
                                .arg(tip->width()).arg(tip->height())));
        const QPointer<QWidget> shown = tip;
        QToolTip::hideText();
        QTRY_VERIFY(!shown || !shown->isVisible());
    }
    // The trace codes are explained where they are typed.
    const QString weaveTip = child<QLineEdit>(*f.w, "Edit2")->toolTip();
    QVERIFY(weaveTip.contains(QStringLiteral("\"+\"")) && weaveTip.contains(QStringLiteral("\"-\"")));
}

void WindowUseTest::windowIcon() {
    Fixture f;
    const QIcon icon = f.w->windowIcon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(64, 64).toImage();
    QVERIFY(!image.isNull());
    // Something is drawn: not one colour all over.
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; ++y)
        for (int x = 0; x < image.width() && !varied; ++x) varied = image.pixel(x, y) != image.pixel(0, 0);
    QVERIFY(varied);
}

void WindowUseTest::suggestBoxRemembersItsPlace() {
    cw::SuggestResult r;
    r.outcome = cw::SuggestResult::Outcome::Found;
    r.sets = {{1}};
    const QRect chosen(130, 140, 420, 330);
    {
        cw::SuggestDialog d(r);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.setGeometry(chosen);
        QTRY_COMPARE(d.geometry(), chosen);
        d.reject();
    }
    cw::SuggestDialog again(r);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.size(), chosen.size());
    // The place, to within the frame the platform puts round it.
    QVERIFY2((again.pos() - chosen.topLeft()).manhattanLength() <= 6,
             qPrintable(QStringLiteral("%1,%2").arg(again.pos().x()).arg(again.pos().y())));
}

void WindowUseTest::otherWindowsFeedTheMainWindow() {
    Fixture f;
    // A collection row is loaded as a chosen sample is: Input holds it, the
    // state is reset, no sample name shows.
    f.load(0);
    f.click("Button1");
    f.click("CollectionButton");
    cw::CollectionWindow* collection = child<cw::CollectionWindow>(*f.w, "CollectionWindow");
    QVERIFY(collection && collection->isVisible());
    emit collection->loadSequence(QStringLiteral("Trefoil"), QStringLiteral("1 -2 3 -1 2 -3"));
    QCOMPARE(f.t(Control::Inputpanel), std::string("1 -2 3 -1 2 -3"));
    QCOMPARE(f.t(Control::Samples), std::string());
    QCOMPARE(f.t(Control::SeqMemo), std::string());
    QCOMPARE(f.w->lom().state().CSlen, 0);
    QCOMPARE(f.w->lom().state().LastInput, std::string("1 -2 3 -1 2 -3"));
    f.click("Button1");
    QCOMPARE(f.t(Control::Samples), std::string());  // unchanged input: not a new one
    QCOMPARE(f.w->lom().state().CSlen, 6);

    // "Add current figure" takes the stored sequence after a weave change.
    child<QLineEdit>(*f.w, "Edit2")->setText(QStringLiteral("2"));
    f.click("Button4");
    collection->setAskUser(&f.user);
    f.user.onDialog = [answer = f.user.onDialog](QDialog& d) {
        auto* name = qobject_cast<QInputDialog*>(&d);
        if (!name) return answer(d);
        name->setTextValue(QStringLiteral("Reversed"));
        return int(QDialog::Accepted);
    };
    QPushButton* add = nullptr;
    for (QPushButton* b : collection->findChildren<QPushButton*>())
        if (b->text().remove(u'&').startsWith(QStringLiteral("Add current"))) add = b;
    QVERIFY(add && add->isVisible());
    add->click();
    QCOMPARE(collection->rowCount(), 1);
    QCOMPARE(collection->field(0, QStringLiteral("name")), QStringLiteral("Reversed"));
    QCOMPARE(collection->field(0, QStringLiteral("sequence")), QStringLiteral("1 2 3 -1 -2 -3"));
    f.user.answers = {cw::AskUser::Unsaved::Discard};

    // The Trace window's sequence goes into Input as if typed.
    f.click("TraceButton");
    cw::TraceWindow* trace = child<cw::TraceWindow>(*f.w, "TraceWindow");
    QVERIFY(trace && trace->isVisible());
    emit trace->useSequence(QStringLiteral("1 -2 3 -1 2 -3"));
    QCOMPARE(f.t(Control::Inputpanel), std::string("1 -2 3 -1 2 -3"));
    QCOMPARE(f.w->lom().state().CSlen, 6);  // nothing checked yet

    // Look-alikes need a stored figure, and crossings of it.
    f.click("Button6");
    f.click("LookalikesButton");
    QCOMPARE(f.infoBoxes.size(), std::size_t(1));
    QCOMPARE(f.infoBoxes[0].first, std::string("Look-alikes"));
    QCOMPARE(f.infoBoxes[0].second, std::string("No figure stored: press Check Input first."));
    QVERIFY(!f.w->findChild<QWidget*>(QStringLiteral("LookalikesWindow")));
    f.type("1 -2 3 -1 2 -3");
    f.click("Button1");
    child<QLineEdit>(*f.w, "Edit2")->setText(QStringLiteral("7"));
    f.click("LookalikesButton");
    QCOMPARE(f.infoBoxes.back().second, std::string("Crossing 7 is not in the stored sequence."));
    child<QLineEdit>(*f.w, "Edit2")->clear();
    f.click("LookalikesButton");
    if (!cw::LookalikesLink::built()) {
        // A build without the drawing or the verdict says it has none.
        QCOMPARE(f.infoBoxes.size(), std::size_t(3));
        QVERIFY(f.infoBoxes.back().second.rfind("This build has no look-alikes", 0) == 0);
        QVERIFY(!f.w->findChild<QWidget*>(QStringLiteral("LookalikesWindow")));
        return;
    }
    QVERIFY(child<QWidget>(*f.w, "LookalikesWindow")->isVisible());
    QCOMPARE(f.infoBoxes.size(), std::size_t(2));
}

QTEST_MAIN(WindowUseTest)
#include "test_window_use.moc"
