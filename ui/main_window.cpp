// The main window itself: built from its form, its controls set up and wired
// to TLOM01's handlers, the window model on the real controls, the hint line
// and the trace-mode notice, and closing with the other windows.
#include "ui/main_window.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSizePolicy>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include "core/analysis/analysis.h"
#include "core/input_check.h"
#include "core/input_cut.h"
#include "ui/catalogue.h"
#include "ui/collection_window.h"
#include "ui/figure_link.h"
#include "ui/input_memo.h"
#include "ui/lookalikes_link.h"
#include "ui/memo_text.h"
#include "ui/stored_terms.h"
#include "ui/suggest_runner.h"
#include "ui/trace_window.h"
#include "ui/verdict_line.h"
#include "ui_main_window.h"

// The program's icon lives in the window library's resources.
static void loadIconResource() { Q_INIT_RESOURCE(cradlewise); }

namespace cw {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

const QString kIconPath = QStringLiteral(":/cradlewise/cradlewise.svg");

// The hint line's own text, shown until a Check Input leaves part of the
// input unread.
const QString kStartHint =
    QStringLiteral("To start, pick a sample or type a sequence in Input, then press Check Input.");

// The hint line's colour when it says why Check Input refused the text.
const QColor kAdviceColour(0xA0, 0x00, 0x00);

// Beside the Sequence heading while trace mode is on.
const QString kTraceNotice = QStringLiteral(
    "Trace mode is on: Analyse Sequence pauses after each Move 3 pass. To switch it off, type - in Weave Entry "
    "and press Change weave of:.");

// The message line's tooltip while it asks for a change of weave.
const QString kReversibleGroupsTip = QStringLiteral(
    "The moves could not unravel what is left in the Sequence display. A reversible group is a set of crossings "
    "whose over and under can all be swapped together while the figure keeps its shape. Type such crossings in "
    "Weave Entry, press Change weave of:, then Analyse Sequence again. Suggest searches for the changes that let "
    "the figure unravel; Look-alikes shows every weave of the drawing and which of them are unknots.");

// The terms Check Input would store for `input`; empty when it refuses it.
std::vector<int> checkedTerms(const std::string& input) {
    CheckResult checked = checkInput(input);
    return checked.ok() ? std::move(checked.terms) : std::vector<int>();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::LOM01>()), lom_(*this) {
    ui_->setupUi(this);
    // One icon for every window of the program.
    loadIconResource();
    if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(QIcon(kIconPath));
    setWindowIcon(QApplication::windowIcon());
    suggest_ = new SuggestRunner(this);
    verdict_ = std::make_unique<VerdictLine>(*ui_->VerdictLine, lom_.state());
    figure_ = std::make_unique<FigureLink>(*this, lom_.state(), [this] {
        return FigureLink::Context{figureName(), verdict_->unravelled(), verdict_->notPlanar()};
    });
    lookalikes_ = std::make_unique<LookalikesLink>(*this, [this](const QString& s) { takeSequence(s); });
    setUpControls();
    setUpToolTips();
    connectEvents();
    setVerdictEnabled(true);
    run(&TLOM01::FormCreate, Effect::None);
    // The form's layouts place the controls now, before the window is
    // first shown, at the designed size.
    layout()->activate();
}

MainWindow::~MainWindow() {
    delete suggest_;   // stops a running search and waits for it
    verdict_.reset();  // no verdict arrives once this has returned
}

QSize MainWindow::openingSize(const QSize& available) {
    // The window opens at its designed place, 19 and 80 pixels in, and
    // keeps a little room for the frame on the far sides.
    constexpr int kFrame = 16;
    const int w = std::clamp(available.width() - 19 - kFrame, kMinimumSize.width(), kDesignedSize.width());
    const int h = std::clamp(available.height() - 80 - 2 * kFrame, kMinimumSize.height(), kDesignedSize.height());
    return {w, h};
}

void MainWindow::setUpControls() {
    move(19, 80);
    setMinimumSize(kMinimumSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(kDesignedSize);

    // The entry is taken exactly as typed, whatever its length.
    ui_->Edit2->setMaxLength(std::numeric_limits<int>::max());
    ui_->Label2->setText(kStartHint);
    // Enter presses the button that has the focus, as Space does.
    for (QPushButton* button : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        button->setAutoDefault(true);
    QPalette notice = ui_->TraceNotice->palette();
    notice.setColor(QPalette::WindowText, kAdviceColour);
    ui_->TraceNotice->setPalette(notice);
    // Hidden, the notice keeps its room, so that the Sequence heading
    // stays where it is.
    QSizePolicy noticeRoom = ui_->TraceNotice->sizePolicy();
    noticeRoom.setRetainSizeWhenHidden(true);
    ui_->TraceNotice->setSizePolicy(noticeRoom);

    // The designed label and button widths hold their captions at 10 pixels.
    QFont base = font();
    base.setPixelSize(10);
    setFont(base);

    QFont title = ui_->Label5->font();
    title.setFamilies({QStringLiteral("Palatino Linotype"), QStringLiteral("Liberation Serif")});
    title.setStyleHint(QFont::Serif);
    title.setPixelSize(29);
    title.setBold(true);
    ui_->Label5->setFont(title);

    QFont fixed = ui_->Samples->font();
    fixed.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setPixelSize(12);
    ui_->Samples->setFont(fixed);
    ui_->Samples->view()->setFont(fixed);

    // The displays show the arrow over their text, not the text cursor.
    ui_->SeqMemo->viewport()->setCursor(Qt::ArrowCursor);
    ui_->WeaveMemo->viewport()->setCursor(Qt::ArrowCursor);

    // The verdict line is a display like the sequence display.
    QPalette display = ui_->VerdictLine->palette();
    display.setColor(QPalette::Base, QColor::fromRgb(static_cast<QRgb>(rgbFromBgr(14084566))));
    ui_->VerdictLine->setPalette(display);

    const QList<QLabel*> labels = findChildren<QLabel*>();
    for (QLabel* label : labels) label->setTextFormat(Qt::PlainText);

    // The list, straight from the catalogue; no item is selected at first.
    QStringList items;
    for (std::string_view item : kSampleItems) items << QString::fromUtf8(item.data(), qsizetype(item.size()));
    const QSignalBlocker block(ui_->Samples);
    ui_->Samples->addItems(items);
    ui_->Samples->setCurrentIndex(-1);
    ui_->Samples->setEditText(QString());
}

void MainWindow::connectEvents() {
    connect(ui_->Quit, &QPushButton::clicked, this, [this] { run(&TLOM01::QuitClick, Effect::None); });
    connect(ui_->Button1, &QPushButton::clicked, this, [this] {
        run(&TLOM01::Button1Click, Effect::Changed);
        showCutNotice();
    });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { run(&TLOM01::Button2Click, Effect::Analysed); });
    connect(ui_->Button4, &QPushButton::clicked, this, [this] { run(&TLOM01::Button4Click, Effect::Changed); });
    // Enter in the weave entry box presses Change weave of:.
    connect(ui_->Edit2, &QLineEdit::returnPressed, ui_->Button4, &QPushButton::click);
    connect(ui_->Button5, &QPushButton::clicked, this, [this] {
        helpShown_ = true;
        run(&TLOM01::Button5Click, Effect::None);
        helpShown_ = false;
    });
    connect(ui_->Button6, &QPushButton::clicked, this, [this] {
        run(&TLOM01::Button6Click, Effect::Changed);
        showCutNotice();
    });
    // Only a choice of an item counts, and choosing the same item again
    // reloads it; typing in the box's edit field does not.
    // The load is one edit of Input, which Ctrl+Z takes back.
    connect(ui_->Samples, &QComboBox::activated, this, [this] {
        QTextCursor edit(ui_->Inputpanel->document());
        edit.beginEditBlock();
        undoableInput_ = true;
        run(&TLOM01::SamplesChange, Effect::Changed);
        undoableInput_ = false;
        edit.endEditBlock();
        showCutNotice();
    });
    connect(ui_->Inputpanel, &QPlainTextEdit::textChanged, this, &MainWindow::followInput);
    connect(ui_->SuggestButton, &QPushButton::clicked, this, [this] { startSuggest(); });
    connect(suggest_, &SuggestRunner::finished, this, &MainWindow::finishSuggest);
    connect(ui_->FigureButton, &QPushButton::clicked, this, [this] { figure_->open(); });
    connect(ui_->CollectionButton, &QPushButton::clicked, this, [this] { openCollection(); });
    connect(ui_->TraceButton, &QPushButton::clicked, this, [this] { openTrace(); });
    connect(ui_->LookalikesButton, &QPushButton::clicked, this, [this] { lookalikesOfStoredFigure(); });
    connect(verdict_.get(), &VerdictLine::verdictShown, this, [this](const QString& text) {
        // A verdict on a figure the moves unravelled says whether the
        // Figure window shows a plain loop.
        if (verdict_->unravelled()) figure_->refresh();
        emit verdictShown(text);
    });
    if (!FigureLink::built()) ui_->FigureButton->hide();
}

void MainWindow::run(void (TLOM01::*handler)(), Effect effect) {
    run([this, handler] { (lom_.*handler)(); }, effect);
}

void MainWindow::run(const std::function<void()>& action, Effect effect) {
    try {
        const std::vector<int> before = storedTerms(lom_.state());
        action();
        if (effect != Effect::None) {
            verdict_->follow(effect == Effect::Analysed, before);
            followInput();
            showTraceMode();
            figure_->refresh();
            emit figureChanged();
            if (effect == Effect::Analysed) emit analysisEnded();
        }
    } catch (const std::exception& e) {
        try {
            showMessageBox(std::string("This action stopped on an internal error: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            showMessageBox("This action stopped on an internal error.");
        } catch (...) {
        }
    }
    // The sample box shows a name from its first letter.
    ui_->Samples->lineEdit()->setCursorPosition(0);
}

void MainWindow::showCutNotice() {
    // A refused text gets the reason the reading stopped, where the reading
    // stopped early; an accepted one only a quiet note of what was ignored.
    const std::string input = text(Control::Inputpanel);
    const std::string advice = lom_.state().CSlen == 0 ? CutAdvice(input) : std::string();
    const std::string notice = advice.empty() ? CutNotice(input) : advice;
    QPalette pal = ui_->Label2->palette();
    pal.setColor(QPalette::WindowText, !advice.empty()  ? kAdviceColour
                                       : notice.empty() ? palette().color(QPalette::WindowText)
                                                        : QColor(Qt::gray));
    ui_->Label2->setPalette(pal);
    const QString loaded = loadedFigureNote();
    ui_->Label2->setText(!notice.empty() ? QString::fromStdString(notice) : !loaded.isEmpty() ? loaded : kStartHint);
}

QString MainWindow::loadedFigureNote() const {
    // Which figure Input holds, while it holds one loaded from the
    // collection or the samples, as loaded.
    const std::string input = text(Control::Inputpanel);
    if (input.empty()) return {};
    if (!loadedName_.isEmpty() && input == loadedInput_)
        return QStringLiteral("Input holds \"%1\" from the collection.").arg(loadedName_);
    for (const SampleEntry& sample : kSampleCatalogue)
        if (input == sample.sequence) {
            const QString name = QString::fromUtf8(sample.name.data(), static_cast<qsizetype>(sample.name.size()))
                                     .section(QStringLiteral("  "), 0, 0)
                                     .trimmed();
            return QStringLiteral("Input holds the sample \"%1\".").arg(name);
        }
    return {};
}

void MainWindow::showTraceMode() {
    const bool on = lom_.state().TraceMode == "yes";
    ui_->TraceNotice->setText(on ? kTraceNotice : QString());
    ui_->TraceNotice->setVisible(on);
}

void MainWindow::followInput() {
    const std::vector<int> spoken = verdict_->terms();
    if (spoken.empty()) {
        verdict_->setInputMatches(true);
        return;
    }
    const std::string input = text(Control::Inputpanel);
    verdict_->setInputMatches(input == lom_.state().LastInput || checkedTerms(input) == spoken);
}

void MainWindow::replaceInput(const QString& text) {
    InputMemo& memo = *ui_->Inputpanel;
    // As the memo does for a new text: a long text, old or new, is wrapped
    // anywhere, never at word boundaries.
    const bool longText =
        text.size() > InputMemo::kLongText || memo.document()->characterCount() > InputMemo::kLongText;
    if (longText) memo.setWordWrapMode(QTextOption::WrapAnywhere);
    QTextCursor all(memo.document());
    all.select(QTextCursor::Document);
    if (all.hasSelection() || !text.isEmpty()) all.insertText(text);
    if (longText && text.size() <= InputMemo::kLongText)
        memo.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

std::string MainWindow::text(Control c) const {
    switch (c) {
        case Control::Inputpanel: return fromMemoDocument(*ui_->Inputpanel);
        case Control::Edit2: return ss(ui_->Edit2->text());
        case Control::SeqMemo: return fromMemoDocument(*ui_->SeqMemo);
        case Control::WeaveMemo: return fromMemoDocument(*ui_->WeaveMemo);
        case Control::Label8: return ss(ui_->Label8->text());
        case Control::Samples: return ss(ui_->Samples->currentText());
    }
    return {};
}

void MainWindow::setText(Control c, const std::string& text) {
    switch (c) {
        case Control::Inputpanel:
            if (undoableInput_)
                replaceInput(toMemoDocument(text));
            else
                ui_->Inputpanel->setMemoText(toMemoDocument(text));
            break;
        case Control::Edit2: ui_->Edit2->setText(qs(text)); break;
        case Control::SeqMemo: ui_->SeqMemo->setPlainText(toMemoDocument(text)); break;
        case Control::WeaveMemo: ui_->WeaveMemo->setPlainText(toMemoDocument(text)); break;
        case Control::Label8:
            ui_->Label8->setText(qs(text));
            fitMessageLine();
            // The request for a weave change comes with what it means.
            ui_->Label8->setToolTip(text == kTryWeaveMessage ? kReversibleGroupsTip : ui_->Bevel4->toolTip());
            break;
        case Control::Samples: {
            // A handler's text is not a choice of sample.
            const QSignalBlocker block(ui_->Samples);
            ui_->Samples->setEditText(qs(text));
            ui_->Samples->lineEdit()->setCursorPosition(0);
            break;
        }
    }
}

void MainWindow::fitMessageLine() {
    // The line takes the width of its text at once, within its frame.
    layout()->activate();
}

int MainWindow::label8Color() const {
    return bgrFromRgb(static_cast<int>(ui_->Label8->palette().color(QPalette::WindowText).rgb() & 0xFFFFFFu));
}

void MainWindow::setLabel8Color(int bgr) {
    QPalette pal = ui_->Label8->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(static_cast<QRgb>(rgbFromBgr(bgr))));
    ui_->Label8->setPalette(pal);
}

void MainWindow::setLabel8Background(int bgr) {
    QPalette pal = ui_->Label8->palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(rgbFromBgr(bgr))));
    ui_->Label8->setPalette(pal);
    ui_->Label8->setAutoFillBackground(true);
}

void MainWindow::setLabel8Bold(bool bold) {
    QFont f = ui_->Label8->font();
    f.setBold(bold);
    ui_->Label8->setFont(f);
    fitMessageLine();
}

void MainWindow::setLabel8FontSize(int points) {
    QFont f = ui_->Label8->font();
    f.setPointSize(points);
    ui_->Label8->setFont(f);
    fitMessageLine();
}

int MainWindow::samplesItemIndex() const { return ui_->Samples->currentIndex(); }

int MainWindow::samplesItemCount() const { return ui_->Samples->count(); }

std::string MainWindow::samplesItem(int index) const {
    if (index < 0 || index >= ui_->Samples->count()) return {};
    return ss(ui_->Samples->itemText(index));
}

void MainWindow::closeWindow() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
    // A window closed before, its work discarded then, is not asked again.
    const bool collectionAsks = collection_ && collection_->isVisible();
    const bool traceAsks = trace_ && trace_->isVisible();
    if ((collectionAsks && !collection_->maybeSave()) || (traceAsks && !trace_->maybeSave())) {
        event->ignore();
        return;
    }
    // What was answered holds: those two are hidden, not asked again on
    // closing; the others close.
    if (collectionAsks) collection_->hide();
    if (traceAsks) trace_->hide();
    for (QWidget* child : findChildren<QWidget*>())
        if (child->isWindow() && child->isVisible()) child->close();
    event->accept();
    // The program ends with this window, whatever else is open.
    QCoreApplication::quit();
}

// A trace pause: the figure shows the sequence as the pass left it.
void MainWindow::tracePaused() {
    figure_->refresh();
    emit figureChanged();
}

// The verdict line.

void MainWindow::setVerdictEnabled(bool enabled) { verdict_->setEnabled(enabled); }

void MainWindow::setVerdictHelper(const std::string& path) { verdict_->setHelper(path); }

bool MainWindow::verdictAvailable() const { return verdict_->available(); }

}  // namespace cw
