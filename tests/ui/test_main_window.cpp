// The real main window: its design, the wiring of each control to its
// handler, the boxes, the message line's colours, memo line ends, the rules
// of the sample box, and the keyboard and the hints a desktop user expects.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "core/analysis/analysis.h"
#include "core/input_cut.h"
#include "tests/ui/answer_user.h"
#include "tests/ui/find_child.h"
#include "ui/catalogue.h"
#include "ui/collection_window.h"
#include "ui/figure_link.h"
#include "ui/lom01.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/suggest_dialog.h"
#include "ui/trace_window.h"
#include "ui/verdict_line.h"

using cw::Control;
using cw::MainWindow;
using cw::testing::child;
using cw::testing::nextText;

namespace {

const std::string kUnravels = "UNRAVELS (with any weave changes applied) TO AN OPEN LOOP";
const std::string kTraceSample = "1 2 3 -1 4 -5 -2 -4 5 -3";

struct Dialog {
    std::string caption, text, seqMemo;
};

// The model's text of a plain box: its lines joined by "\r\n" again.
std::string modelText(const QMessageBox& box) {
    QString text = box.text();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toStdString();
}

// A shown window whose boxes are answered by the test.
struct Fixture {
    cw::testing::AnswerUser user;  // declared first: outlives the window
    std::unique_ptr<MainWindow> w = std::make_unique<MainWindow>();
    std::vector<std::string> boxes;  // a plain box's text; "caption: text" for the window's own boxes
    std::vector<Dialog> dialogs;
    std::vector<int> answers;  // consumed in order; OK when none is left
    // Picks the entry to use from the Suggest box (empty: closes it).
    std::function<std::string(const cw::SuggestResult&)> suggest;

    Fixture() {
        user.onDialog = [this](QDialog& d) { return answer(d); };
        w->setAskUser(&user);
        w->show();
    }

    int answer(QDialog& d) {
        if (auto* s = qobject_cast<cw::SuggestDialog*>(&d)) {
            const std::string entry = suggest ? suggest(s->result()) : std::string();
            if (entry.empty()) return QDialog::Rejected;
            if (!s->choose(entry)) qWarning("the Suggest box does not list %s", entry.c_str());
            return QDialog::Accepted;
        }
        auto* box = qobject_cast<QMessageBox*>(&d);
        if (!box) return QDialog::Rejected;
        if (box->button(QMessageBox::Cancel)) {  // the trace pause
            dialogs.push_back({box->windowTitle().toStdString(), modelText(*box), w->text(Control::SeqMemo)});
            int a = cw::kDialogOk;
            if (!answers.empty()) {
                a = answers.front();
                answers.erase(answers.begin());
            }
            return a == cw::kDialogOk ? QMessageBox::Ok : QMessageBox::Cancel;
        }
        const std::string caption = box->windowTitle().toStdString();
        boxes.push_back(caption == "Help" ? modelText(*box) : caption + ": " + modelText(*box));
        return QMessageBox::Ok;
    }

    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Clicks the window's button of that object name.
    void click(const char* button) { click(child<QPushButton>(*w, button)); }
    void type(Control c, const std::string& t) {
        if (c == Control::Inputpanel)
            child<QPlainTextEdit>(*w, "Inputpanel")->setPlainText(cw::toMemoDocument(t));
        else
            child<QLineEdit>(*w, "Edit2")->setText(QString::fromStdString(t));
    }
    // The user picks item `index` from the dropped-down list.
    void choose(int index) {
        QComboBox* box = child<QComboBox>(*w, "Samples");
        box->showPopup();
        QAbstractItemView* view = box->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QModelIndex item = view->model()->index(index, 0);
        view->scrollTo(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
        QTRY_VERIFY(!view->isVisible());
    }
    std::string t(Control c) const { return w->text(c); }
    const cw::FigureState& st() const { return w->lom().state(); }
};

QColor shownColour(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowDesign();
    void controlDesign_data();
    void controlDesign();
    void tabOrder();
    void titleFont();
    void sampleBoxFontAndItems();
    void displays();
    void startState();
    void buttonsRunTheirHandlers();
    void windowTellsWhatHappened_data();
    void windowTellsWhatHappened();
    void helpBox();
    void realBoxesAreModalAndAnswered();
    void traceDialog_data();
    void traceDialog();
    void messageColours();
    void memoLineEnds_data();
    void memoLineEnds();
    void enterInTheMemoGivesCrLf();
    void sampleBoxRules();
    void typingInTheSampleBoxLoadsNothing();
    void suggestButton();
    void suggestPutsTheChoiceIntoTheWeaveEntry();
    void suggestOnASequenceChangedMeanwhile();
    void verdictLine();
    void featuresLeftOut();
    void verdictFollowsTheLatestSequence();
    void suggestDialogLists();
    void verdictForEverySample();
    void suggestForEverySample();
    void loadingASampleCanBeUndone_data();
    void loadingASampleCanBeUndone();
    void hintLineExplainsARefusal_data();
    void hintLineExplainsARefusal();
    void traceModeShowsAndItsPauseLeavesTheSequenceInSight();
    void verdictSaysWhenInputHoldsAnotherFigure();
    void weaveChangeRequestExplainsItself();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void escapeClosesEveryBox();
    void suggestedEntryTakesEnter();
    void quitAsksAboutUnsavedWork_data();
    void quitAsksAboutUnsavedWork();
};

void MainWindowTest::windowDesign() {
    MainWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("LOM v 1.00"));
    QCOMPARE(w.objectName(), QStringLiteral("LOM01"));
    QCOMPARE(w.pos(), QPoint(19, 80));
    QCOMPARE(w.size(), QSize(984, 451));
    // It opens at its designed size and can be made larger or smaller.
    QVERIFY(w.minimumSize().width() < 984 && w.minimumSize().height() < 451);
    QVERIFY(w.maximumSize().width() > 984 && w.maximumSize().height() > 451);
}

void MainWindowTest::controlDesign_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");  // buttons and labels
    QTest::addColumn<int>("accelerator");  // buttons: the Alt key
    struct Row {
        const char* name;
        const char* kind;
        QRect g;
        const char* caption;
        int key;
    };
    const Row rows[] = {
        {"Quit", "QPushButton", {893, 8, 75, 25}, "&Quit", Qt::Key_Q},
        {"Inputpanel", "QPlainTextEdit", {16, 72, 952, 56}, "", 0},
        {"Button1", "QPushButton", {16, 136, 75, 25}, "&Check Input", Qt::Key_C},
        {"Button2", "QPushButton", {16, 280, 104, 25}, "&Analyse Sequence", Qt::Key_A},
        {"Button4", "QPushButton", {224, 280, 112, 25}, "Change &weave of:", Qt::Key_W},
        {"Edit2", "QLineEdit", {352, 280, 158, 21}, "", 0},
        {"Label3", "QLabel", {536, 264, 98, 14}, "Weave reversed at:", 0},
        {"Label5", "QLabel", {18, 8, 304, 40}, "Cradlewise", 0},
        {"Bevel4", "QFrame", {16, 360, 952, 40}, "", 0},
        {"Messages", "QLabel", {18, 339, 48, 14}, "Messages", 0},
        {"Input", "QLabel", {23, 56, 27, 14}, "Input", 0},
        {"Sequence", "QLabel", {18, 176, 48, 14}, "Sequence", 0},
        {"Button5", "QPushButton", {808, 8, 75, 25}, "&Help", Qt::Key_H},
        {"Button6", "QPushButton", {893, 136, 75, 25}, "C&lear Input", Qt::Key_L},
        {"Label9", "QLabel", {360, 264, 64, 14}, "Weave Entry", 0},
        {"SeqMemo", "QPlainTextEdit", {16, 192, 952, 56}, "", 0},
        {"WeaveMemo", "QPlainTextEdit", {536, 280, 432, 25}, "", 0},
        {"Samples", "QComboBox", {504, 136, 356, 23}, "", 0},
        {"Label1", "QLabel", {456, 143, 44, 14}, "Samples:", 0},
        {"Label2", "QLabel", {16, 424, 523, 14}, nullptr, 0},  // notice: any one line
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString(r.kind) << r.g << (r.caption ? QString(r.caption) : QString()) << r.key;
}

void MainWindowTest::controlDesign() {
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(int, accelerator);
    MainWindow w;
    auto* c = w.findChild<QWidget*>(QTest::currentDataTag());
    QVERIFY(c);
    QCOMPARE(c->metaObject()->className(), kind.toLatin1());
    QCOMPARE(c->parentWidget(), &w);
    QCOMPARE(c->geometry(), geometry);
    if (auto* b = qobject_cast<QPushButton*>(c)) {
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->shortcut(), QKeySequence(Qt::ALT | Qt::Key(accelerator)));
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        // The caption fits inside the button's frame.
        const int shown = QFontMetrics(b->font()).horizontalAdvance(QString(caption).remove(u'&'));
        QVERIFY2(shown + 8 <= geometry.width(), qPrintable(QString::number(shown)));
    } else if (auto* l = qobject_cast<QLabel*>(c)) {
        if (caption.isNull()) {
            QVERIFY(!l->text().isEmpty());
            QVERIFY(!l->text().contains(u'\n'));
        } else {
            QCOMPARE(l->text(), caption);
        }
        // Nothing is cut off.
        const int shown = QFontMetrics(l->font()).horizontalAdvance(l->text());
        QVERIFY2(shown <= geometry.width(), qPrintable(QString::number(shown)));
    } else if (auto* f = qobject_cast<QFrame*>(c); f && kind == "QFrame") {
        QCOMPARE(f->frameShadow(), QFrame::Sunken);
        QVERIFY(f->frameShape() != QFrame::NoFrame);
    }
}

void MainWindowTest::tabOrder() {
    MainWindow w;
    const QStringList named = {"Quit",    "Inputpanel", "Button1",   "Button2", "Button4", "Edit2",
                               "Button5", "Button6",    "SeqMemo",   "WeaveMemo", "Samples"};
    // Walk the focus chain once round, keeping the controls Tab stops at.
    QStringList order;
    QWidget* start = child<QPlainTextEdit>(w, "Inputpanel");
    QWidget* x = start;
    do {
        if (named.contains(x->objectName()) && (x->focusPolicy() & Qt::TabFocus) && !order.contains(x->objectName()))
            order << x->objectName();
        x = x->nextInFocusChain();
    } while (x != start);
    const QStringList expected = {"Inputpanel", "Button1", "Edit2", "Button4", "Button2",
                                  "Button5",    "Quit",    "Samples", "Button6"};
    QCOMPARE(order, expected);
    // The controls added beside them come after them, in the order they
    // stand on the screen: row by row, left to right.
    QList<QWidget*> added;
    for (QWidget* c : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!named.contains(c->objectName()) && (c->focusPolicy() & Qt::TabFocus) && !c->isHidden()) added << c;
    QVERIFY(added.size() >= 4);
    std::sort(added.begin(), added.end(), [](QWidget* a, QWidget* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    QStringList visual, chain;
    for (QWidget* c : added) visual << c->objectName();
    for (x = child<QPushButton>(w, "Button6")->nextInFocusChain(); x != start; x = x->nextInFocusChain())
        if (added.contains(x) && !chain.contains(x->objectName())) chain << x->objectName();
    QCOMPARE(chain, visual);
    // The displays take no Tab stop but are in the chain where designed.
    QVERIFY(!(child<QPlainTextEdit>(w, "SeqMemo")->focusPolicy() & Qt::TabFocus));
    QVERIFY(!(child<QPlainTextEdit>(w, "WeaveMemo")->focusPolicy() & Qt::TabFocus));
}

void MainWindowTest::titleFont() {
    MainWindow w;
    auto* title = w.findChild<QLabel*>("Label5");
    QVERIFY(title);
    const QFont f = title->font();
    QCOMPARE(f.families().value(0), QStringLiteral("Palatino Linotype"));
    QCOMPARE(f.pixelSize(), 29);
    QVERIFY(f.bold());
    QCOMPARE(shownColour(title), QColor(Qt::red));
    // Whatever stands in for it here is a proportional serif face.
    const QFontInfo shown(f);
    QVERIFY2(!shown.fixedPitch(), qPrintable(shown.family()));
    QVERIFY2(shown.family().contains("Palatino") || shown.family().contains("Serif"), qPrintable(shown.family()));
}

void MainWindowTest::sampleBoxFontAndItems() {
    MainWindow w;
    QComboBox* box = child<QComboBox>(w, "Samples");
    QVERIFY(box->isEditable());
    QCOMPARE(box->maxVisibleItems(), 13);
    QCOMPARE(box->count(), cw::kSampleItemCount);
    for (int i = 0; i < cw::kSampleItemCount; ++i)
        QCOMPARE(box->itemText(i).toStdString(), std::string(cw::kSampleItems[std::size_t(i)]));
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->currentText(), QString());

    const QFont f = box->font();
    QCOMPARE(f.families().value(0), QStringLiteral("Courier New"));
    QCOMPARE(f.pixelSize(), 12);
    QVERIFY(QFontInfo(f).fixedPitch());
    // The sources line up: every padded name takes the same width, in the
    // box and in its list.
    for (const QFont& font : {f, box->view()->font()}) {
        const QFontMetrics m(font);
        QCOMPARE(m.horizontalAdvance('i'), m.horizontalAdvance('W'));
        QCOMPARE(m.horizontalAdvance(box->itemText(0).left(24)), m.horizontalAdvance(box->itemText(10).left(24)));
    }
}

void MainWindowTest::displays() {
    MainWindow w;
    for (QPlainTextEdit* d : {child<QPlainTextEdit>(w, "SeqMemo"), child<QPlainTextEdit>(w, "WeaveMemo")}) {
        QVERIFY(d->isReadOnly());
        QCOMPARE(d->palette().color(QPalette::Base), QColor(0xD6, 0xE9, 0xD6));
        QCOMPARE(d->viewport()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!d->acceptDrops());
        QCOMPARE(d->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    }
    QVERIFY(!child<QPlainTextEdit>(w, "Inputpanel")->isReadOnly());
    QCOMPARE(child<QPlainTextEdit>(w, "Inputpanel")->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!child<QLineEdit>(w, "Edit2")->isReadOnly());
}

void MainWindowTest::startState() {
    MainWindow w;
    for (Control c : {Control::Inputpanel, Control::Edit2, Control::SeqMemo, Control::WeaveMemo, Control::Label8,
                      Control::Samples})
        QCOMPARE(w.text(c), std::string());
    QCOMPARE(w.lom().state().TraceMode, std::string("no"));
    QCOMPARE(w.label8Color(), cw::kRed);
    QLabel* l8 = child<QLabel>(w, "Label8");
    QVERIFY(l8->font().bold());
    QCOMPARE(l8->font().pointSize(), 14);
    QVERIFY(l8->autoFillBackground());
    QCOMPARE(l8->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(l8->pos(), QPoint(23, 368));
    // The first message shows red and the label grows to hold it.
    child<QPushButton>(w, "Button1")->click();
    QCOMPARE(shownColour(l8), QColor(Qt::red));
    QVERIFY(l8->width() >= QFontMetrics(l8->font()).horizontalAdvance(l8->text()));
}

void MainWindowTest::buttonsRunTheirHandlers() {
    {  // Check Input
        Fixture f;
        f.type(Control::Inputpanel, "-1 -2 2 1");
        f.click("Button1");
        QCOMPARE(f.t(Control::SeqMemo), std::string("-1 -2 2 1 "));
        QCOMPARE(f.st().CSlen, 4);
    }
    {  // Analyse Sequence
        Fixture f;
        f.type(Control::Inputpanel, "-1 -2 2 1");
        f.click("Button1");
        f.click("Button2");
        QCOMPARE(f.t(Control::Label8), kUnravels);
        QCOMPARE(f.st().CSlen, 0);
    }
    {  // Change weave of:
        Fixture f;
        f.type(Control::Inputpanel, "3 -4 -5 -2 1 -3 4 5 2 -1");
        f.click("Button1");
        f.type(Control::Edit2, "1");
        f.click("Button4");
        QCOMPARE(f.t(Control::SeqMemo), std::string("3 -4 -5 -2 -1 -3 4 5 2 1 "));
        QCOMPARE(f.t(Control::WeaveMemo), std::string("1 "));
    }
    {  // Help
        Fixture f;
        f.click("Button5");
        QCOMPARE(f.boxes.size(), std::size_t(1));
    }
    {  // Clear Input
        Fixture f;
        f.choose(0);
        f.click("Button1");
        QVERIFY(!f.t(Control::SeqMemo).empty());
        f.click("Button6");
        QCOMPARE(f.t(Control::Inputpanel), std::string());
        QCOMPARE(f.t(Control::SeqMemo), std::string());
        QCOMPARE(f.t(Control::Samples), std::string());
        QCOMPARE(f.st().CSlen, 0);
    }
    {  // Quit
        Fixture f;
        QVERIFY(f.w->isVisible());
        f.click("Quit");
        QVERIFY(!f.w->isVisible());
    }
    {  // The close box closes it the same way.
        Fixture f;
        QVERIFY(f.w->close());
        QVERIFY(!f.w->isVisible());
    }
}

void MainWindowTest::windowTellsWhatHappened_data() {
    QTest::addColumn<QString>("button");   // the control pressed once a trefoil is stored
    QTest::addColumn<QString>("entry");    // the weave entry before it
    QTest::addColumn<int>("changed");      // figureChanged
    QTest::addColumn<int>("analysed");     // analysisEnded
    QTest::addColumn<int>("suggested");    // suggestFinished
    QTest::newRow("Check Input") << "Button1" << "" << 1 << 0 << 0;
    QTest::newRow("Analyse Sequence") << "Button2" << "" << 1 << 1 << 0;
    QTest::newRow("trace pauses, then the end") << "Button2" << "+" << 3 << 1 << 0;
    QTest::newRow("Change weave of:") << "Button4" << "1" << 1 << 0 << 0;
    QTest::newRow("Clear Input") << "Button6" << "" << 1 << 0 << 0;
    QTest::newRow("Help") << "Button5" << "" << 0 << 0 << 0;
    QTest::newRow("Suggest") << "SuggestButton" << "" << 0 << 0 << 1;
}

// The window says what a control did through its signals, and nothing more.
void MainWindowTest::windowTellsWhatHappened() {
    QFETCH(QString, button);
    QFETCH(QString, entry);
    QFETCH(int, changed);
    QFETCH(int, analysed);
    QFETCH(int, suggested);
    Fixture f;
    f.w->setVerdictEnabled(false);
    f.suggest = [](const cw::SuggestResult&) { return std::string(); };
    // A figure of three Move 3 passes in trace mode (kTraceSample pauses
    // twice), or the trefoil.
    f.type(Control::Inputpanel, entry == "+" ? kTraceSample : "1 -2 3 -1 2 -3");
    f.click("Button1");
    if (entry == "+") {
        f.type(Control::Edit2, "+");
        f.click("Button4");
        f.answers = {cw::kDialogOk, cw::kDialogOk};
    } else {
        f.type(Control::Edit2, entry.toStdString());
    }
    QSignalSpy figure(f.w.get(), &MainWindow::figureChanged);
    QSignalSpy analysis(f.w.get(), &MainWindow::analysisEnded);
    QSignalSpy suggest(f.w.get(), &MainWindow::suggestFinished);
    f.click(button.toLatin1().constData());
    if (suggested > 0) QVERIFY(suggest.wait(10000));
    QCOMPARE(figure.count(), changed);
    QCOMPARE(analysis.count(), analysed);
    QCOMPARE(suggest.count(), suggested);
}

void MainWindowTest::helpBox() {
    Fixture f;
    f.type(Control::Inputpanel, "-1 -2 2 1");
    f.click("Button1");
    f.click("Button5");
    QCOMPARE(f.boxes, std::vector<std::string>{cw::kHelpText});
    QCOMPARE(f.t(Control::SeqMemo), std::string("-1 -2 2 1 "));  // nothing else changed
    QCOMPARE(f.t(Control::Inputpanel), std::string("-1 -2 2 1"));

    const auto box = f.w->createMessageBox(QStringLiteral("a"));
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->text(), QStringLiteral("a"));

    // The Help box also offers the user's guide; pressing it leaves the box
    // open.
    const auto help = f.w->createHelpBox(QString::fromStdString(cw::kHelpText));
    QCOMPARE(help->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    auto* guide = help->findChild<QPushButton*>(QStringLiteral("OpenDocumentation"));
    QVERIFY(guide);
    QCOMPARE(guide->text(), QStringLiteral("Open documentation"));
    QCOMPARE(help->defaultButton(), help->button(QMessageBox::Ok));
}

// Without hooks the real modal boxes open; a timer plays the user.
void MainWindowTest::realBoxesAreModalAndAnswered() {
    MainWindow w;
    w.show();
    auto press = [](QMessageBox::StandardButton which, QString* caption, QString* text, bool* modal,
                    QMessageBox::Icon* icon) {
        QTimer::singleShot(0, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            *caption = box->windowTitle();
            *text = box->text();
            *modal = box->isModal();
            *icon = box->icon();
            box->button(which)->click();
        });
    };
    QString caption, text;
    bool modal = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

    press(QMessageBox::Ok, &caption, &text, &modal, &icon);
    child<QPushButton>(w, "Button5")->click();
    QVERIFY(modal);
    QCOMPARE(icon, QMessageBox::NoIcon);
    QString shownHelp = QString::fromStdString(cw::kHelpText);
    shownHelp.replace("\r\n", "\n");
    QCOMPARE(text, shownHelp);
    QCOMPARE(text.count(u'\n'), 15);

    for (auto [button, answer] : {std::pair{QMessageBox::Ok, cw::kDialogOk}, {QMessageBox::Cancel, cw::kDialogCancel}}) {
        modal = false;
        press(button, &caption, &text, &modal, &icon);
        QCOMPARE(w.messageDialog("LOM Test Mode", "Showing Move 3 adjustments..."), answer);
        QVERIFY(modal);
        QCOMPARE(caption, QStringLiteral("LOM Test Mode"));
        QCOMPARE(text, QStringLiteral("Showing Move 3 adjustments..."));
        QCOMPARE(icon, QMessageBox::Critical);
    }
    const auto d = w.createMessageDialog("c", "t");
    QCOMPARE(d->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
}

void MainWindowTest::traceDialog_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QString>("traceAfter");
    QTest::newRow("OK keeps trace on") << cw::kDialogOk << 2 << "yes";
    QTest::newRow("Cancel switches it off") << cw::kDialogCancel << 1 << "no";
}

void MainWindowTest::traceDialog() {
    QFETCH(int, answer);
    QFETCH(int, dialogs);
    QFETCH(QString, traceAfter);
    Fixture f;
    f.type(Control::Inputpanel, kTraceSample);
    f.click("Button1");
    f.type(Control::Edit2, "+");
    f.click("Button4");
    QCOMPARE(f.st().TraceMode, std::string("yes"));
    f.answers = {answer, answer};
    f.click("Button2");
    QCOMPARE(int(f.dialogs.size()), dialogs);
    QCOMPARE(f.dialogs[0].caption, std::string("LOM Test Mode"));
    QCOMPARE(f.dialogs[0].text, std::string("Showing Move 3 adjustments..."));
    QCOMPARE(f.dialogs[0].seqMemo, std::string("1 7.6.-1 4 -6.-5.-4 -7.5. CSlen:10 Rule:1 incr:5"));
    QCOMPARE(QString::fromStdString(f.st().TraceMode), traceAfter);
    QCOMPARE(f.t(Control::Label8), kUnravels);
    QCOMPARE(f.t(Control::SeqMemo), std::string());
}

void MainWindowTest::messageColours() {
    Fixture f;
    f.type(Control::Inputpanel, "-1 -2 2 1");
    f.click("Button1");
    f.click("Button2");
    QCOMPARE(shownColour(child<QLabel>(*f.w, "Label8")), QColor(0, 0, 255));
    QCOMPARE(f.w->label8Color(), cw::kBlue);
    f.type(Control::Inputpanel, "1 1");
    f.click("Button1");
    QCOMPARE(shownColour(child<QLabel>(*f.w, "Label8")), QColor(255, 0, 0));
    QCOMPARE(f.w->label8Color(), cw::kRed);
    // Any BGR value shows as its RGB twin and reads back unchanged.
    f.w->setLabel8Color(0x123456);
    QCOMPARE(shownColour(child<QLabel>(*f.w, "Label8")), QColor(0x56, 0x34, 0x12));
    QCOMPARE(f.w->label8Color(), 0x123456);
}

void MainWindowTest::memoLineEnds_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("Enter") << QByteArray("1 -1\r\n2 -2");
    QTest::newRow("lone line feed") << QByteArray("1 -1\n2 -2");
    QTest::newRow("lone carriage return") << QByteArray("1 -1\r2 -2");
    QTest::newRow("mixed, blank lines") << QByteArray("\r\n\r\na\n\rb\r\r\n");
    QTest::newRow("tabs and trailing spaces") << QByteArray("\t1  -1 \t ");
    QTest::newRow("non-ASCII") << QByteArray("\xc3\xa9 \xc2\xa0 \xe2\x80\x93");
}

// Whatever text a memo is given reads back unchanged.
void MainWindowTest::memoLineEnds() {
    QFETCH(QByteArray, text);
    MainWindow w;
    for (Control c : {Control::Inputpanel, Control::SeqMemo, Control::WeaveMemo, Control::Edit2, Control::Label8,
                      Control::Samples}) {
        w.setText(c, text.toStdString());
        QCOMPARE(QByteArray::fromStdString(w.text(c)), text);
    }
}

void MainWindowTest::enterInTheMemoGivesCrLf() {
    Fixture f;
    QTest::keyClicks(child<QPlainTextEdit>(*f.w, "Inputpanel"), "1 -1");
    QTest::keyClick(child<QPlainTextEdit>(*f.w, "Inputpanel"), Qt::Key_Return);
    QTest::keyClicks(child<QPlainTextEdit>(*f.w, "Inputpanel"), "2 -2");
    QCOMPARE(f.t(Control::Inputpanel), std::string("1 -1\r\n2 -2"));
    QCOMPARE(child<QPlainTextEdit>(*f.w, "Inputpanel")->toPlainText(), QStringLiteral("1 -1\n2 -2"));
    f.click("Button1");
    QCOMPARE(f.t(Control::SeqMemo), std::string("1 -1 "));  // the text after the break is ignored
    QCOMPARE(f.t(Control::Label8), std::string());
}

void MainWindowTest::sampleBoxRules() {
    Fixture f;
    QSignalSpy chosen(child<QComboBox>(*f.w, "Samples"), &QComboBox::activated);
    const std::string opening(cw::kSampleItems[5]);

    // Choosing item 5 discards the work and loads its sequence.
    f.type(Control::Inputpanel, "3 -4 -5 -2 1 -3 4 5 2 -1");
    f.click("Button1");
    f.type(Control::Edit2, "1");
    f.click("Button4");
    f.choose(5);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(f.t(Control::Inputpanel), std::string("-1 -2 2 1"));
    QCOMPARE(f.t(Control::Samples), opening);
    for (Control c : {Control::Edit2, Control::SeqMemo, Control::WeaveMemo}) QCOMPARE(f.t(c), std::string());
    QCOMPARE(f.st().LastInput, std::string("-1 -2 2 1"));

    // Unchanged, Check Input keeps the name.
    f.click("Button1");
    QCOMPARE(f.t(Control::Samples), opening);
    QCOMPARE(f.t(Control::SeqMemo), std::string("-1 -2 2 1 "));

    // Choosing the same item again reloads it.
    f.type(Control::Inputpanel, "1 -1");
    f.choose(5);
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(f.t(Control::Inputpanel), std::string("-1 -2 2 1"));
    QCOMPARE(f.t(Control::SeqMemo), std::string());

    // Edited, Check Input empties the box; that text, set by the handler,
    // is not a choice: the edited input stays and is checked.
    f.type(Control::Inputpanel, "-1 -2 2 1 3 -3");
    f.click("Button1");
    QCOMPARE(f.t(Control::Samples), std::string());
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(f.t(Control::Inputpanel), std::string("-1 -2 2 1 3 -3"));
    QCOMPARE(f.t(Control::SeqMemo), std::string("-1 -2 2 1 3 -3 "));
    QCOMPARE(f.st().CSlen, 6);

    // Clear Input sets the box's text too, still without a choice.
    f.click("Button6");
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(f.t(Control::Inputpanel), std::string());

    // Item 4, the empty one, loads nothing.
    f.type(Control::Inputpanel, "1 -1");
    f.choose(4);
    QCOMPARE(chosen.count(), 3);
    QCOMPARE(f.t(Control::Inputpanel), std::string());
    QCOMPARE(f.t(Control::Samples), std::string());
    QCOMPARE(f.st().LastInput, std::string());
}

// Typing in the box's edit field is not a choice of sample.
void MainWindowTest::typingInTheSampleBoxLoadsNothing() {
    Fixture f;
    f.type(Control::Inputpanel, "1 -1");
    QTest::keyClicks(child<QComboBox>(*f.w, "Samples")->lineEdit(), "Opening");
    QVERIFY(f.t(Control::Samples).rfind("Opening", 0) == 0);
    QCOMPARE(f.t(Control::Inputpanel), std::string("1 -1"));
    QCOMPARE(child<QComboBox>(*f.w, "Samples")->count(), cw::kSampleItemCount);
}

// Quit, or closing the main window, with unsaved work in the Collection or
// the Trace window: one question for each window with unsaved work, before
// anything closes. Cancel keeps every window open as it was; Discard or Save
// (which writes the work first) closes every window and ends the program.
void MainWindowTest::quitAsksAboutUnsavedWork_data() {
    QTest::addColumn<bool>("byQuit");        // the Quit button, else the close box (or Alt+F4)
    QTest::addColumn<bool>("collection");    // the collection has a figure not saved
    QTest::addColumn<bool>("trace");         // the Trace window a tracing not saved
    QTest::addColumn<QString>("answers");    // in the order asked: s(ave), d(iscard), c(ancel)
    QTest::addColumn<bool>("ends");
    for (const bool byQuit : {true, false}) {
        const char* how = byQuit ? "Quit" : "close box";
        for (const char* answer : {"c", "d", "s"}) {
            const bool ends = answer[0] != 'c';
            QTest::addRow("%s, collection, %s", how, answer) << byQuit << true << false << answer << ends;
            QTest::addRow("%s, tracing, %s", how, answer) << byQuit << false << true << answer << ends;
        }
    }
    QTest::addRow("both, discard then cancel") << true << true << true << "dc" << false;
    QTest::addRow("both, cancel at once") << true << true << true << "c" << false;
    QTest::addRow("both, save both") << true << true << true << "ss" << true;
    QTest::addRow("nothing unsaved") << true << false << false << "" << true;
}

void MainWindowTest::quitAsksAboutUnsavedWork() {
    QFETCH(bool, byQuit);
    QFETCH(bool, collection);
    QFETCH(bool, trace);
    QFETCH(QString, answers);
    QFETCH(bool, ends);
    const QString given = answers;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Fixture f;
    f.w->setVerdictEnabled(false);
    f.click("CollectionButton");
    f.click("TraceButton");
    auto* collectionWindow = child<cw::CollectionWindow>(*f.w, "CollectionWindow");
    auto* traceWindow = child<cw::TraceWindow>(*f.w, "TraceWindow");
    QVERIFY(collectionWindow && collectionWindow->isVisible() && traceWindow && traceWindow->isVisible());

    // The user answers the questions in turn, whichever window asks.
    cw::testing::AnswerUser user;
    auto next = [&answers]() -> QChar {
        if (answers.isEmpty()) return u'c';
        const QChar a = answers.front();
        answers.remove(0, 1);
        return a;
    };
    const QString collectionFile = dir.filePath(QStringLiteral("kept.csv"));
    const QString tracingFile = dir.filePath(QStringLiteral("kept.json"));
    struct Relay : cw::AskUser {
        cw::testing::AnswerUser& user;
        std::function<QChar()> next;
        const QWidget* collection;
        QString collectionFile, tracingFile;
        Relay(cw::testing::AnswerUser& u, std::function<QChar()> n, const QWidget* c, QString cf, QString tf)
            : user(u), next(std::move(n)), collection(c), collectionFile(std::move(cf)), tracingFile(std::move(tf)) {}
        Unsaved unsavedWork(QWidget* over, const QString& caption, const QString& text) override {
            const QChar a = next();
            user.answers = {a == u's' ? Unsaved::Save : a == u'd' ? Unsaved::Discard : Unsaved::Cancel};
            return user.unsavedWork(over, caption, text);
        }
        int exec(QDialog& dialog) override { return user.exec(dialog); }
        QString openPath(QWidget* over, const QString& c, const QString& f) override { return user.openPath(over, c, f); }
        QString savePath(QWidget* over, const QString& c, const QString& s, const QString& f) override {
            user.saveTo = over == collection ? collectionFile : tracingFile;
            return user.savePath(over, c, s, f);
        }
    } relay(user, next, collectionWindow, collectionFile, tracingFile);
    // The main window passes its user on to the windows it opened.
    f.w->setAskUser(&relay);

    if (collection) collectionWindow->addFigure(QStringLiteral("Trefoil"), QStringLiteral("1 -2 3 -1 2 -3"));
    cw::TraceWindow::State tracing;
    if (trace) {
        tracing.points = {{100, 100}, {300, 100}, {200, 300}};
        tracing.closed = true;
        traceWindow->setState(tracing, QStringLiteral("Loop"));
    }
    const int rows = collectionWindow->rowCount();
    QStringList expectedQuestions;
    if (collection) expectedQuestions << QStringLiteral("Collection");
    if (trace && !(collection && answers.startsWith(u'c'))) expectedQuestions << QStringLiteral("Trace");

    // The program's event loop runs while the user closes the window; it
    // ends only if the program does.
    constexpr int kStillRunning = 3;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    QTimer::singleShot(0, f.w.get(), [&] {
        if (byQuit)
            f.click("Quit");
        else
            f.w->close();
        watchdog.start(300);
    });
    const int status = QApplication::exec();
    watchdog.stop();

    QCOMPARE(user.asked, expectedQuestions);
    QCOMPARE(status, ends ? 0 : kStillRunning);
    for (QWidget* window : std::initializer_list<QWidget*>{f.w.get(), collectionWindow, traceWindow})
        QVERIFY2(window->isVisible() == !ends, qPrintable(window->windowTitle()));
    QCOMPARE(collectionWindow->rowCount(), rows);
    QCOMPARE(traceWindow->state(), tracing);
    // Saved where the user said Save; otherwise still unsaved.
    const bool collectionSaved = collection && given.startsWith(u's');
    const bool tracingSaved = trace && given.mid(collection ? 1 : 0).startsWith(u's');
    QCOMPARE(QFileInfo::exists(collectionFile), collectionSaved);
    QCOMPARE(QFileInfo::exists(tracingFile), tracingSaved);
    QCOMPARE(collectionWindow->isModified(), collection && !collectionSaved);
    QCOMPARE(traceWindow->hasUnsavedWork(), trace && !tracingSaved);
}

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"

void MainWindowTest::suggestButton() {
    MainWindow w;
    QPushButton* b = child<QPushButton>(w, "SuggestButton");
    QVERIFY(b);
    QCOMPARE(b->objectName(), QStringLiteral("SuggestButton"));
    QCOMPARE(b->text(), QStringLiteral("&Suggest"));
    QCOMPARE(b->geometry(), QRect(128, 280, 88, 25));
    QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
    // It sits in the free space between Analyse Sequence and Change weave of:.
    QVERIFY(b->geometry().left() > child<QPushButton>(w, "Button2")->geometry().right());
    QVERIFY(b->geometry().right() < child<QPushButton>(w, "Button4")->geometry().left());
    // No other caption uses its accelerator letter.
    for (QPushButton* other : w.findChildren<QPushButton*>())
        if (other != b) QVERIFY2(!other->text().contains(QStringLiteral("&S")), qPrintable(other->text()));
}

void MainWindowTest::suggestPutsTheChoiceIntoTheWeaveEntry() {
    Fixture f;
    f.w->setVerdictEnabled(false);
    std::vector<cw::SuggestResult> seen;
    f.suggest = [&](const cw::SuggestResult& r) {
        seen.push_back(r);
        return r.sets.empty() ? std::string() : cw::WeaveEntryText(r.sets[1]);
    };
    f.choose(0);
    f.click("Button1");
    const std::vector<int> before(f.st().Terms.begin(), f.st().Terms.begin() + f.st().CSlen);
    QSignalSpy finished(f.w.get(), &MainWindow::suggestFinished);
    f.click("SuggestButton");
    QVERIFY(finished.wait(10000));
    QCOMPARE(seen.size(), std::size_t(1));
    QVERIFY(!f.w->suggestRunning());
    QVERIFY(child<QPushButton>(*f.w, "SuggestButton")->isEnabled());
    const std::vector<std::vector<int>> expected = {{1}, {2}, {3}, {4}};
    QVERIFY(seen[0].sets == expected);
    QCOMPARE(f.t(Control::Edit2), std::string("2"));
    // The search left the window's own state alone.
    const std::vector<int> after(f.st().Terms.begin(), f.st().Terms.begin() + f.st().CSlen);
    QVERIFY(before == after);
    QCOMPARE(f.t(Control::Label8), std::string());
    // The suggestion is ready for Change weave of:, and it works.
    f.click("Button4");
    f.click("Button2");
    QCOMPARE(f.t(Control::Label8), kUnravels);

    // With no sequence the search says so, and the entry stays as it is.
    f.click("Button6");
    f.type(Control::Edit2, "7");
    f.click("SuggestButton");
    QVERIFY(finished.wait(10000));
    QCOMPARE(seen.size(), std::size_t(2));
    QCOMPARE(seen[1].outcome, cw::SuggestResult::Outcome::NoSequence);
    QCOMPARE(f.t(Control::Edit2), std::string("7"));
}

void MainWindowTest::suggestOnASequenceChangedMeanwhile() {
    Fixture f;
    f.w->setVerdictEnabled(false);
    int shown = 0;
    f.suggest = [&](const cw::SuggestResult&) {
        ++shown;
        return std::string("1");
    };
    QSignalSpy finished(f.w.get(), &MainWindow::suggestFinished);
    f.choose(1);
    f.click("Button1");
    f.click("SuggestButton");
    // The user goes on before the outcome arrives: it no longer applies.
    f.choose(5);
    f.click("Button1");
    QVERIFY(finished.wait(10000));
    QVERIFY(!f.w->suggestRunning());
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0], std::string("Suggest: The sequence changed while the search ran: press Suggest again."));
    QCOMPARE(shown, 0);
    QCOMPARE(f.t(Control::Edit2), std::string());
}

void MainWindowTest::verdictLine() {
    Fixture f;
    QLineEdit* line = child<QLineEdit>(*f.w, "VerdictLine");
    QVERIFY(line);
    QVERIFY(line->isReadOnly());
    QCOMPARE(line->geometry(), QRect(16, 312, 952, 21));
    QVERIFY(!(line->focusPolicy() & Qt::TabFocus));
    QCOMPARE(line->text(), QString());
#ifdef CRADLEWISE_VERDICT_HELPER
    f.w->setVerdictHelper(CRADLEWISE_VERDICT_HELPER);
    QVERIFY(f.w->verdictAvailable());
    QSignalSpy shown(f.w.get(), &MainWindow::verdictShown);
    f.choose(0);
    f.click("Button1");
    QVERIFY(line->text().contains(QStringLiteral("working")));
    QVERIFY2(nextText(shown).startsWith(QStringLiteral("Knotted, trefoil (3_1)")), qPrintable(line->text()));
    QVERIFY(line->text().startsWith(QStringLiteral("Knotted, trefoil (3_1)")));
    // The message line is untouched by the verdict.
    QCOMPARE(f.t(Control::Label8), std::string());
    f.click("Button2");
    QCOMPARE(f.t(Control::Label8), std::string("Try changing the weave of reversible groups"));
    QVERIFY2(nextText(shown).startsWith(QStringLiteral("Knotted, trefoil (3_1)")), qPrintable(line->text()));
    // Help changes nothing, the verdict line included.
    const QString before = line->text();
    f.click("Button5");
    QCOMPARE(line->text(), before);
    QVERIFY(shown.isEmpty());
    // Reversing crossing 1 gives an unknot; the analysis then unravels it,
    // which proves it.
    f.choose(0);
    f.click("Button1");
    f.type(Control::Edit2, "1");
    shown.clear();
    f.click("Button4");
    QVERIFY2(nextText(shown).startsWith(QStringLiteral("Unknot")), qPrintable(line->text()));
    f.click("Button2");
    QCOMPARE(f.t(Control::Label8), kUnravels);
    QCOMPARE(line->text(), QStringLiteral("Unknot [the moves unravel it]."));
    QCOMPARE(nextText(shown), line->text());
    // Reversing crossing 5 instead leaves a knot the moves cannot touch.
    f.choose(0);
    f.click("Button1");
    f.type(Control::Edit2, "5");
    shown.clear();
    f.click("Button4");
    QVERIFY2(nextText(shown).startsWith(QStringLiteral("Knotted, cinquefoil (5_1)")), qPrintable(line->text()));
    // No sequence, no verdict.
    f.click("Button6");
    QCOMPARE(line->text(), QString());
#else
    // A build without the verdict: the line stays empty whatever happens.
    QVERIFY(!f.w->verdictAvailable());
    QSignalSpy shown(f.w.get(), &MainWindow::verdictShown);
    f.choose(0);
    f.click("Button1");
    f.click("Button2");
    QCOMPARE(line->text(), QString());
    QVERIFY(!shown.wait(300));
#endif
}

// The controls of what a build leaves out do not show; what is built shows.
void MainWindowTest::featuresLeftOut() {
    MainWindow w;
    QCOMPARE(child<QPushButton>(w, "FigureButton")->isVisibleTo(&w), cw::FigureLink::built());
    QVERIFY(child<QPushButton>(w, "LookalikesButton")->isVisibleTo(&w));  // it says why when left out
    QVERIFY(child<QLineEdit>(w, "VerdictLine")->isVisibleTo(&w));
#ifdef CRADLEWISE_VERDICT_HELPER
    QVERIFY(cw::VerdictLine::built());
#endif
}

void MainWindowTest::verdictFollowsTheLatestSequence() {
#ifdef CRADLEWISE_VERDICT_HELPER
    Fixture f;
    f.w->setVerdictHelper(CRADLEWISE_VERDICT_HELPER);
    QLineEdit* line = child<QLineEdit>(*f.w, "VerdictLine");
    // LOM Figure 2, then at once Bagobo Diamonds: only the second counts.
    QSignalSpy shown(f.w.get(), &MainWindow::verdictShown);
    f.choose(1);
    f.click("Button1");
    f.choose(3);
    f.click("Button1");
    QVERIFY2(nextText(shown).startsWith(QStringLiteral("Knotted, figure-eight knot (4_1)")),
             qPrintable(line->text()));
    QVERIFY(line->text().startsWith(QStringLiteral("Knotted, figure-eight knot (4_1)")));
    QVERIFY(!shown.wait(500));  // and nothing about the first comes after it
    // An analysis that empties the sequence proves an unknot.
    f.choose(5);
    f.click("Button1");
    f.click("Button2");
    QCOMPARE(f.t(Control::Label8), kUnravels);
    QCOMPARE(nextText(shown), QStringLiteral("Unknot [the moves unravel it]."));
    QCOMPARE(line->text(), QStringLiteral("Unknot [the moves unravel it]."));
#else
    QSKIP("built without the verdict helper");
#endif
}

void MainWindowTest::suggestDialogLists() {
    cw::SuggestResult r;
    r.outcome = cw::SuggestResult::Outcome::Found;
    r.sets = {{3, 9}, {4, 7}};
    r.unknotSets = {{5}};
    r.candidates = {3, 4, 5, 7, 9};
    r.searchedUpTo = 2;
    cw::SuggestDialog d(r);
    QCOMPARE(d.workingList()->count(), 2);
    QCOMPARE(d.workingList()->item(1)->text(), QStringLiteral("4 7"));
    QCOMPARE(d.unknotList()->count(), 1);
    QCOMPARE(d.chosenEntry(), std::string("3 9"));
    d.workingList()->setCurrentRow(1);
    QCOMPARE(d.chosenEntry(), std::string("4 7"));
    // A click in the other list takes over.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QListWidget* unknots = d.unknotList();
    QTest::mouseClick(unknots->viewport(), Qt::LeftButton, {}, unknots->visualItemRect(unknots->item(0)).center());
    QCOMPARE(d.chosenEntry(), std::string("5"));
    QVERIFY(d.useButton()->isEnabled());
    // What the window's user is shown, and a choice made as a click makes it.
    QVERIFY(d.result().sets == r.sets && d.result().unknotSets == r.unknotSets);
    const std::pair<const char*, const char*> choices[] = {
        {"4 7", "4 7"}, {"5", "5"}, {"3 9", "3 9"}, {"7 4", "3 9"}, {"", "3 9"}, {"3", "3 9"},
    };
    for (const auto& [entry, chosen] : choices) {
        QCOMPARE(d.choose(entry), std::string(entry) == chosen);
        QCOMPARE(d.chosenEntry(), std::string(chosen));
    }

    cw::SuggestResult none;
    none.outcome = cw::SuggestResult::Outcome::NoneFound;
    none.candidates = {1};
    none.searchedUpTo = 1;
    cw::SuggestDialog empty(none);
    QCOMPARE(empty.chosenEntry(), std::string());
    QVERIFY(!empty.useButton()->isEnabled());
    auto* summary = empty.findChild<QLabel*>("Summary");
    QVERIFY(summary);
    QCOMPARE(summary->text().toStdString(), cw::DescribeSuggestResult(none));
}

void MainWindowTest::verdictForEverySample() {
#ifdef CRADLEWISE_VERDICT_HELPER
    Fixture f;
    f.w->setVerdictHelper(CRADLEWISE_VERDICT_HELPER);
    QLineEdit* line = child<QLineEdit>(*f.w, "VerdictLine");
    QSignalSpy shown(f.w.get(), &MainWindow::verdictShown);
    const std::pair<int, const char*> rows[] = {
        {0, "Knotted, trefoil (3_1)"}, {1, "Knotted, cinquefoil (5_1)"}, {2, "Unknot"},
        {3, "Knotted, figure-eight knot (4_1)"}, {5, "Unknot"}, {6, "Unknot"}, {7, "Unknot"}, {8, "Unknot"},
        {9, "Unknot"}, {10, "Unknot"}, {11, "Unknot"}, {12, "Unknot"},
    };
    for (const auto& [item, start] : rows) {
        f.choose(item);
        QCOMPARE(line->text(), QString());  // choosing a sample stores no sequence yet
        shown.clear();
        f.click("Button1");
        const QString verdict = nextText(shown);
        QVERIFY2(verdict.startsWith(QString::fromUtf8(start)), qPrintable(QString::number(item) + ": " + verdict));
        QCOMPARE(line->text(), verdict);
    }
#else
    QSKIP("built without the verdict helper");
#endif
}

void MainWindowTest::suggestForEverySample() {
    Fixture f;
    f.w->setVerdictEnabled(false);
    std::vector<cw::SuggestResult> seen;
    f.suggest = [&](const cw::SuggestResult& r) {
        seen.push_back(r);
        return std::string();
    };
    for (int item = 0; item < 13; ++item) {
        if (item == 4) continue;
        f.choose(item);
        f.click("Button1");
        const std::size_t before = seen.size();
        QSignalSpy finished(f.w.get(), &MainWindow::suggestFinished);
        f.click("SuggestButton");
        QVERIFY(finished.wait(10000));
        QCOMPARE(seen.size(), before + 1);
        QVERIFY(!f.w->suggestRunning());
        const cw::SuggestResult& r = seen.back();
        // LOM Figures 1 and 2 and Bagobo Diamonds need a weave change; the
        // others unravel as they are.
        const bool knotted = item == 0 || item == 1 || item == 3;
        QCOMPARE(r.outcome, knotted ? cw::SuggestResult::Outcome::Found : cw::SuggestResult::Outcome::AlreadyUnravels);
        QCOMPARE(r.searchedUpTo, item == 1 ? 2 : knotted ? 1 : 0);
        QCOMPARE(f.t(Control::Edit2), std::string());
    }
}

// Choosing a sample, or the empty item, is one edit of Input: Ctrl+Z brings
// back what was typed, Ctrl+Shift+Z the sample again.
void MainWindowTest::loadingASampleCanBeUndone_data() {
    QTest::addColumn<int>("item");
    QTest::newRow("Opening A") << 5;
    QTest::newRow("LOM Figure 2") << 1;
    QTest::newRow("the empty item") << 4;
}

void MainWindowTest::loadingASampleCanBeUndone() {
    QFETCH(int, item);
    Fixture f;
    auto* input = child<QPlainTextEdit>(*f.w, "Inputpanel");
    input->setFocus();
    QTest::keyClicks(input, "1 -2 3");
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClicks(input, "-1 2 -3");
    const std::string typed = f.t(Control::Inputpanel);
    QCOMPARE(typed, std::string("1 -2 3\r\n-1 2 -3"));
    f.choose(item);
    const std::string loaded = f.t(Control::Inputpanel);
    QVERIFY(loaded != typed);
    QCOMPARE(f.st().LastInput, loaded);
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.t(Control::Inputpanel), typed);
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.t(Control::Inputpanel), loaded);
    // What was typed before the load can still be undone, step by step.
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(f.t(Control::Inputpanel).size() < typed.size());
}

// A refused text that was read only in part: the hint line says what
// stopped the reading and what to do, in a colour that stands out; the
// message line keeps its own text. An accepted text keeps the quiet grey
// note.
void MainWindowTest::hintLineExplainsARefusal_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("says");  // a part of the hint
    QTest::addColumn<bool>("refused");
    QTest::newRow("commas") << "1, -2, 3, -1, 2, -3" << "comma in column 2: separate terms by spaces" << true;
    QTest::newRow("unknown marks") << "?1 -2 3 ?1 2 -3" << "? in column 1: ?n marks an unknown crossing" << true;
    QTest::newRow("two lines") << "1 -2 3\r\n-1 2 -3" << "line break in column 7: put the whole sequence on one line"
                               << true;
    QTest::newRow("a letter") << "1 -2 3 o1 2 -3" << "o in column 8: type each crossing as a number" << true;
    QTest::newRow("a plus sign") << "+1 -2 3 -1 2 -3" << "+ in column 1: write a crossing passed over as n" << true;
    QTest::newRow("brackets") << "(1 -2 3 -1 2 -3)" << "( in column 1: a sequence holds only numbers" << true;
    QTest::newRow("accepted, end ignored") << "1 -2 3 -1 2 -3 x" << "x in column 16; the rest was ignored" << false;
}

void MainWindowTest::hintLineExplainsARefusal() {
    QFETCH(QString, input);
    QFETCH(QString, says);
    QFETCH(bool, refused);
    Fixture f;
    const std::string text = input.toStdString();
    f.type(Control::Inputpanel, text);
    f.click("Button1");
    QLabel* hint = child<QLabel>(*f.w, "Label2");
    QCOMPARE(f.st().CSlen == 0, refused);
    QCOMPARE(hint->text().toStdString(), refused ? cw::CutAdvice(text) : cw::CutNotice(text));
    QVERIFY2(hint->text().contains(says), qPrintable(hint->text()));
    const QColor shown = hint->palette().color(QPalette::WindowText);
    if (refused) {
        QVERIFY(shown != QColor(Qt::gray));
        QVERIFY(shown.red() > 2 * std::max(shown.green(), shown.blue()));
        QVERIFY2(f.t(Control::Label8).rfind("SEQUENCE INVALID:  ", 0) == 0, f.t(Control::Label8).c_str());
    } else {
        QCOMPARE(shown, QColor(Qt::gray));
        QCOMPARE(f.t(Control::Label8), std::string());
    }
    // The whole hint shows, even at the window's smallest size.
    f.w->resize(MainWindow::kMinimumSize);
    QTRY_COMPARE(f.w->size(), MainWindow::kMinimumSize);
    QVERIFY(QFontMetrics(hint->font()).horizontalAdvance(hint->text()) <= hint->width());
}

// While trace mode is on the window says so and how to switch it off; the
// pause box opens clear of the Sequence display it speaks of.
void MainWindowTest::traceModeShowsAndItsPauseLeavesTheSequenceInSight() {
    Fixture f;
    f.w->setVerdictEnabled(false);
    QLabel* notice = child<QLabel>(*f.w, "TraceNotice");
    QVERIFY(!notice->isVisible());
    f.type(Control::Inputpanel, kTraceSample);
    f.click("Button1");
    f.type(Control::Edit2, "+");
    f.click("Button4");
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().contains(QStringLiteral("Trace mode is on")));
    QVERIFY(notice->text().contains(QStringLiteral("type - in Weave Entry")));
    QVERIFY(QFontMetrics(notice->font()).horizontalAdvance(notice->text()) <= notice->width());
    f.w->resize(MainWindow::kMinimumSize);
    QTRY_COMPARE(f.w->size(), MainWindow::kMinimumSize);
    QVERIFY(QFontMetrics(notice->font()).horizontalAdvance(notice->text()) <= notice->width());
    QVERIFY(f.w->rect().contains(notice->geometry()));
    f.w->resize(MainWindow::kDesignedSize);
    QTRY_COMPARE(f.w->size(), MainWindow::kDesignedSize);

    // The real box: it has its caption and error symbol, and covers no part
    // of the Sequence display, which shows the paused pass.
    f.w->setAskUser(nullptr);
    auto* sequence = child<QPlainTextEdit>(*f.w, "SeqMemo");
    QRect seen, covered;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool noticeShown = false;
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        caption = box->windowTitle();
        icon = box->icon();
        seen = box->frameGeometry();
        covered = QRect(sequence->mapToGlobal(QPoint(0, 0)), sequence->size());
        noticeShown = notice->isVisible();
        box->button(QMessageBox::Cancel)->click();
    };
    QTimer::singleShot(0, answer);
    f.click("Button2");
    QCOMPARE(caption, QStringLiteral("LOM Test Mode"));
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY(noticeShown);
    QVERIFY(!seen.isEmpty());
    const QString where =
        QStringLiteral("%1,%2 %3x%4").arg(seen.x()).arg(seen.y()).arg(seen.width()).arg(seen.height());
    QVERIFY2(!seen.intersects(covered), qPrintable(where));
    // Cancel switched trace mode off, and the notice went with it.
    QCOMPARE(f.st().TraceMode, std::string("no"));
    QVERIFY(!notice->isVisible());

    // "-" switches it off too.
    f.type(Control::Inputpanel, kTraceSample);
    f.click("Button1");
    f.type(Control::Edit2, "+");
    f.click("Button4");
    QVERIFY(notice->isVisible());
    f.type(Control::Edit2, "-");
    f.click("Button4");
    QVERIFY(!notice->isVisible());
}

// When Input no longer holds the figure the verdict is on, the verdict line
// says that it speaks of the stored figure.
void MainWindowTest::verdictSaysWhenInputHoldsAnotherFigure() {
#ifdef CRADLEWISE_VERDICT_HELPER
    Fixture f;
    f.w->setVerdictHelper(CRADLEWISE_VERDICT_HELPER);
    QLineEdit* line = child<QLineEdit>(*f.w, "VerdictLine");
    QSignalSpy shown(f.w.get(), &MainWindow::verdictShown);
    const std::string figure1 = "3 -4 -5 -2 1 -3 4 5 2 -1";
    f.type(Control::Inputpanel, figure1);
    f.click("Button1");
    const QString verdict = nextText(shown);
    QVERIFY2(verdict.startsWith(QStringLiteral("Knotted, trefoil (3_1)")), qPrintable(verdict));
    const struct {
        std::string input;
        bool stored;  // the line speaks of the stored figure, not Input's
    } rows[] = {
        {"1 -2 3 -1 2 -3", true},                   // another figure, as Use sequence puts it there
        {"  3 -4 -5  -2 1 -3 4 5 2 -1 ", false},    // the same terms, spaced otherwise
        {"3 -4 -5 -2 1 -3 4 5 2 1", true},          // one sign changed
        {"", true},                                  // nothing
        {"3 -4 -5 -2 1 -3 4 5 2 -1\r\nnotes", false},  // the same terms, the rest ignored
        {figure1, false},                            // what was checked
    };
    for (const auto& row : rows) {
        f.type(Control::Inputpanel, row.input);
        QCOMPARE(line->text(), row.stored ? cw::VerdictLine::kStoredPrefix + verdict : verdict);
    }
    // A weave change speaks of the changed figure, of which Input still
    // holds the text last checked: no prefix.
    f.type(Control::Edit2, "5");
    f.click("Button4");
    const QString changed = nextText(shown);
    QVERIFY2(changed.startsWith(QStringLiteral("Knotted, cinquefoil (5_1)")), qPrintable(changed));
    QCOMPARE(line->text(), changed);
    f.type(Control::Inputpanel, "1 -1");
    QCOMPARE(line->text(), cw::VerdictLine::kStoredPrefix + changed);
    // A verdict that comes while Input holds another figure comes with the
    // prefix too.
    f.type(Control::Inputpanel, figure1);
    f.click("Button1");
    f.type(Control::Inputpanel, "1 -1");
    QCOMPARE(nextText(shown), cw::VerdictLine::kStoredPrefix + verdict);
    QCOMPARE(line->text(), cw::VerdictLine::kStoredPrefix + verdict);
    // No sequence stored, nothing to say.
    f.click("Button6");
    QCOMPARE(line->text(), QString());
#else
    QSKIP("built without the verdict helper");
#endif
}

// "Try changing the weave of reversible groups" stays as it is, and its
// tooltip says what a reversible group is and where to go next.
void MainWindowTest::weaveChangeRequestExplainsItself() {
    Fixture f;
    f.w->setVerdictEnabled(false);
    QLabel* message = child<QLabel>(*f.w, "Label8");
    const QString plain = child<QFrame>(*f.w, "Bevel4")->toolTip();
    QCOMPARE(message->toolTip(), plain);
    f.choose(0);
    f.click("Button1");
    f.click("Button2");
    QCOMPARE(f.t(Control::Label8), std::string(cw::kTryWeaveMessage));
    for (const char* part : {"reversible group is", "Change weave of:", "Suggest", "Look-alikes"})
        QVERIFY2(message->toolTip().contains(QLatin1String(part)), part);
    // Any other message brings the line's own tooltip back.
    f.type(Control::Inputpanel, "1 1");
    f.click("Button1");
    QCOMPARE(message->toolTip(), plain);
}

// Enter on a focused button presses it, as Space does.
void MainWindowTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void MainWindowTest::enterPressesTheFocusedButton() {
    QFETCH(int, key);
    Fixture f;
    f.w->setVerdictEnabled(false);
    f.type(Control::Inputpanel, "-1 -2 2 1");
    for (const char* name : {"Button1", "Button2", "Button5"}) {
        auto* button = child<QPushButton>(*f.w, name);
        button->setFocus();
        QTest::keyClick(button, Qt::Key(key));
    }
    QCOMPARE(f.t(Control::Label8), kUnravels);        // checked, then analysed
    QCOMPARE(f.boxes.size(), std::size_t(1));          // and Help shown
}

// Escape closes the Help box and every other box the window opens (the
// Suggest box is a dialog with a Close button, which Escape presses).
void MainWindowTest::escapeClosesEveryBox() {
    MainWindow w;
    w.show();
    std::vector<std::pair<const char*, std::unique_ptr<QDialog>>> boxes;
    boxes.emplace_back("Help", w.createHelpBox(QString::fromStdString(cw::kHelpText)));
    boxes.emplace_back("message", w.createMessageBox(QStringLiteral("a")));
    boxes.emplace_back("trace pause", w.createMessageDialog(QStringLiteral("LOM Test Mode"), QStringLiteral("t")));
    for (auto& [name, box] : boxes) {
        box->show();
        QVERIFY2(QTest::qWaitForWindowExposed(box.get()), name);
        QTest::keyClick(box.get(), Qt::Key_Escape);
        QTRY_VERIFY2(!box->isVisible(), name);
    }
}

// After "Use for weave entry" the focus is in Weave Entry, so that Enter
// changes the weave.
void MainWindowTest::suggestedEntryTakesEnter() {
    Fixture f;
    f.w->setVerdictEnabled(false);
    f.suggest = [](const cw::SuggestResult& r) { return cw::WeaveEntryText(r.sets.at(0)); };
    f.choose(0);
    f.click("Button1");
    child<QPushButton>(*f.w, "SuggestButton")->setFocus();
    QSignalSpy finished(f.w.get(), &MainWindow::suggestFinished);
    f.click("SuggestButton");
    QVERIFY(finished.wait(10000));
    QLineEdit* entry = child<QLineEdit>(*f.w, "Edit2");
    QCOMPARE(entry->text(), QStringLiteral("1"));
    QCOMPARE(f.w->focusWidget(), entry);
    QTest::keyClick(f.w->focusWidget(), Qt::Key_Return);
    QCOMPARE(f.t(Control::WeaveMemo), std::string("1 "));
}
