#include "ui/main_window.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QHelpEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QToolTip>

#include "core/analysis/analysis.h"
#include "core/input_check.h"
#include "core/input_cut.h"
#include "core/plain_model.h"
#include "ui/catalogue.h"
#include "ui/collection_window.h"
#include "ui/documentation.h"
#include "ui/figure_link.h"
#include "ui/input_memo.h"
#include "ui/lookalikes_link.h"
#include "ui/memo_text.h"
#include "ui/stored_terms.h"
#include "ui/suggest_dialog.h"
#include "ui/suggest_runner.h"
#include "ui/trace_window.h"
#include "ui/unknown_marks.h"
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
    PlainModel scratch;
    scratch.setText(Control::Inputpanel, input);
    auto st = std::make_unique<FigureState>();
    Button1Click(*st, scratch);
    return storedTerms(*st);
}

// The plain boxes show their text with "\n" line ends.
QString boxText(const std::string& text) {
    QString t = qs(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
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
    for (QWidget* c : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        designed_.emplace_back(c, c->geometry());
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

void MainWindow::setUpToolTips() {
    const std::pair<QWidget*, const char*> tips[] = {
        {ui_->Inputpanel,
         "The sequence: follow the string once round and type each crossing met, n when the string passes "
         "over crossing n, -n when under, separated by spaces."},
        {ui_->Button1, "Check the sequence typed in Input and store it (Alt+C)."},
        {ui_->Samples, "Built-in sample figures: choosing one puts its sequence into Input."},
        {ui_->Button6, "Empty Input and forget the stored figure (Alt+L)."},
        {ui_->SeqMemo, "The stored sequence, as checked, changed or left by the analysis."},
        {ui_->Button2, "Unravel the stored sequence with the three moves (Alt+A)."},
        {ui_->SuggestButton,
         "Search the weave changes after which the moves unravel the figure, and offer them for the "
         "Weave Entry box (Alt+S)."},
        {ui_->Button4, "Reverse over and under at the crossings typed in the Weave Entry box (Alt+W)."},
        {ui_->Edit2,
         "Crossings to reverse, separated by spaces; Enter presses Change weave of:. \"+\" alone switches "
         "trace mode on (the analysis stops after every pass that moved a triangle), \"-\" alone switches it "
         "off."},
        {ui_->WeaveMemo, "The crossings whose weave was reversed since the last Check Input."},
        {ui_->VerdictLine,
         "What the stored figure is, proven from its sequence: an unknot, knotted (and which knot, up to 10 "
         "crossings), or a sequence no figure in the plane has."},
        {ui_->Bevel4, "The message line: red for prompts and problems, blue when the figure unravels."},
        {ui_->FigureButton, "Open a drawing of the stored figure (Alt+F)."},
        {ui_->TraceButton,
         "Lay the string over a photograph or drawing of a figure and read its sequence from the tracing "
         "(Alt+T)."},
        {ui_->CollectionButton,
         "Keep figures in a collection file (CSV), with their design and shape codes and verdicts (Alt+O)."},
        {ui_->LookalikesButton,
         "Every weave the stored figure's drawing can have at the crossings typed in the Weave Entry box (all "
         "crossings when it is empty, at most 24), and which of them are unknots (Alt+K)."},
        {ui_->Button5, "The notation in brief (Alt+H)."},
        {ui_->Quit, "End the program (Alt+Q)."},
    };
    for (const auto& [control, tip] : tips) {
        control->setToolTip(QString::fromUtf8(tip));
        control->installEventFilter(this);
    }
    ui_->Label8->setToolTip(ui_->Bevel4->toolTip());
    ui_->Label8->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A tooltip opens below the pointer as usual, unless it would cover the
    // message line: then it opens above the pointer.
    if (event->type() == QEvent::ToolTip) {
        auto* control = qobject_cast<QWidget*>(watched);
        if (control && !control->toolTip().isEmpty()) {
            const QPoint at = static_cast<QHelpEvent*>(event)->globalPos();
            QToolTip::showText(at, control->toolTip(), control);
            // Qt wraps a long tip as it sees fit, so its size is known only
            // once it is shown: if it covers the message line, it moves to
            // the side of the line the pointer is on (above, for the line
            // itself).
            const QRect message(ui_->Bevel4->mapToGlobal(QPoint(0, 0)), ui_->Bevel4->size());
            for (QWidget* tip : QApplication::topLevelWidgets()) {
                if (!tip->inherits("QTipLabel") || !tip->isVisible() || !tip->geometry().intersects(message))
                    continue;
                const int y = at.y() <= message.bottom() ? message.top() - tip->height() - 4 : message.bottom() + 4;
                tip->move(tip->x(), y);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void MainWindow::placeControls() {
    // Extra room beyond the designed size (negative when smaller): the
    // memos, the verdict line and the message line's frame widen with it,
    // the controls at the right edge move with that edge, and the two memos
    // share the extra height, moving what stands below them down.
    const int dw = width() - kDesignedSize.width();
    const int dh = height() - kDesignedSize.height();
    const int upper = dh >= 0 ? dh / 2 : -((-dh + 1) / 2);
    const int lower = dh - upper;
    const QList<QWidget*> widen = {ui_->Inputpanel, ui_->SeqMemo,  ui_->WeaveMemo,
                                   ui_->VerdictLine, ui_->Bevel4, ui_->TraceNotice};
    const QList<QWidget*> right = {ui_->Quit,         ui_->Button5,     ui_->FigureButton, ui_->TraceButton,
                                   ui_->CollectionButton, ui_->Button6, ui_->Samples,      ui_->Label1};
    QRect input, sequence;
    for (const auto& [control, g] : designed_) {
        if (control == ui_->Inputpanel) input = g;
        if (control == ui_->SeqMemo) sequence = g;
    }
    for (const auto& [control, g] : designed_) {
        QRect r = g;
        if (widen.contains(control)) r.setWidth(g.width() + dw);
        if (right.contains(control)) r.translate(dw, 0);
        if (control == ui_->Label2) r.setWidth(std::max(g.width(), width() - 2 * g.x()));
        if (control == ui_->Inputpanel) {
            r.setHeight(g.height() + upper);
        } else if (control == ui_->SeqMemo) {
            r.translate(0, upper);
            r.setHeight(g.height() + lower);
        } else if (g.top() > sequence.bottom()) {
            r.translate(0, dh);
        } else if (g.top() > input.bottom()) {
            r.translate(0, upper);
        }
        // The message line keeps the width of its text, within its frame.
        if (control == ui_->Label8) r.setSize(control->size());
        control->setGeometry(r);
    }
    ui_->Label8->setMaximumWidth(ui_->Bevel4->width() - 2 * (ui_->Label8->x() - ui_->Bevel4->x()));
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

// Opens `window` as a top-level window of its own, closed with the main one.
static void bringUp(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::openCollection() {
    if (!collection_) {
        collection_ = new CollectionWindow(this);
        collection_->setObjectName(QStringLiteral("CollectionWindow"));
        collection_->setWindowFlag(Qt::Window);
        // "Add current figure" takes the stored sequence as the sequence
        // display shows it, after any weave changes.
        collection_->setCurrentSequenceSource([this] {
            return lom_.state().CSlen > 0 ? QString::fromStdString(text(Control::SeqMemo)).trimmed() : QString();
        });
        connect(collection_, &CollectionWindow::loadSequence, this, &MainWindow::loadFromCollection);
    }
    bringUp(collection_);
}

void MainWindow::loadFromCollection(const QString& name, const QString& sequence) {
    const std::string s = sequence.toStdString();
    loadedName_ = name;
    loadedInput_ = s;
    run([this, &s] { lom_.LoadSequence(s); }, Effect::Changed);
    showCutNotice();
}

void MainWindow::openTrace() {
    if (!trace_) {
        trace_ = new TraceWindow(this);
        trace_->setObjectName(QStringLiteral("TraceWindow"));
        trace_->setWindowFlag(Qt::Window);
        connect(trace_, &TraceWindow::useSequence, this, &MainWindow::takeSequence);
        connect(trace_, &TraceWindow::lookalikes, this, &MainWindow::openLookalikes);
    }
    bringUp(trace_);
}

void MainWindow::lookalikesOfStoredFigure() {
    const UnknownMarks marks = MarkUnknownCrossings(lom_.state(), text(Control::Edit2));
    if (!marks.problem.empty()) {
        showInfoBox("Look-alikes", marks.problem);
        return;
    }
    openLookalikes(QString::fromStdString(marks.sequence));
}

void MainWindow::openLookalikes(const QString& sequenceWithMarks) {
    if (!lookalikes_->open(sequenceWithMarks))
        showInfoBox("Look-alikes", "This build has no look-alikes: it was built without the drawing and the verdict.");
}

void MainWindow::takeSequence(const QString& sequence) {
    // As if typed: the user then presses Check Input.
    setText(Control::Inputpanel, sequence.toStdString());
    raise();
    activateWindow();
}

QString MainWindow::figureName() const {
    if (lom_.state().LastInput == loadedInput_ && !loadedName_.isEmpty()) return loadedName_;
    return ui_->Samples->currentText().section(QStringLiteral("  "), 0, 0).trimmed();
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
            ui_->Label8->adjustSize();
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
    ui_->Label8->adjustSize();
}

void MainWindow::setLabel8FontSize(int points) {
    QFont f = ui_->Label8->font();
    f.setPointSize(points);
    ui_->Label8->setFont(f);
    ui_->Label8->adjustSize();
}

int MainWindow::samplesItemIndex() const { return ui_->Samples->currentIndex(); }

int MainWindow::samplesItemCount() const { return ui_->Samples->count(); }

std::string MainWindow::samplesItem(int index) const {
    if (index < 0 || index >= ui_->Samples->count()) return {};
    return ss(ui_->Samples->itemText(index));
}

std::unique_ptr<QMessageBox> MainWindow::createMessageBox(const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("Help"), text, QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    return box;
}

std::unique_ptr<QMessageBox> MainWindow::createMessageDialog(const QString& caption, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, caption, text,
                                             QMessageBox::Ok | QMessageBox::Cancel, this);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Cancel);
    // Below the Sequence display, which shows what the box is about; above
    // it, or else beside the window, where the screen ends too soon.
    box->adjustSize();
    constexpr int kGap = 12;
    constexpr int kTitleBar = 32;  // the frame's height above the box, at most
    const QRect sequence(ui_->SeqMemo->mapToGlobal(QPoint(0, 0)), ui_->SeqMemo->size());
    const QRect room = screen() ? screen()->availableGeometry() : QRect(sequence.topLeft(), QSize(1 << 16, 1 << 16));
    const int height = box->height() + kTitleBar;
    const int x = std::clamp(sequence.center().x() - box->width() / 2, room.left(),
                             std::max(room.left(), room.right() - box->width()));
    QPoint at(x, sequence.bottom() + kGap);
    if (at.y() + height > room.bottom()) at.setY(sequence.top() - kGap - height);
    if (at.y() < room.top()) {
        const QRect window = frameGeometry();
        at = {window.right() + kGap, window.top()};
        if (at.x() + box->width() > room.right()) at.setX(window.left() - kGap - box->width());
    }
    box->move(at);
    return box;
}

std::unique_ptr<QMessageBox> MainWindow::createHelpBox(const QString& text) {
    auto box = createMessageBox(text);
    QPushButton* guide = box->addButton(QStringLiteral("Open documentation"), QMessageBox::ActionRole);
    guide->setObjectName(QStringLiteral("OpenDocumentation"));
    // The box stays open while the guide opens; the box closes with OK.
    guide->disconnect();
    connect(guide, &QPushButton::clicked, this, &MainWindow::openDocumentation);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    return box;
}

void MainWindow::openDocumentation() {
    QString problem;
    if (!openGuide(&problem)) showInfoBox("Help", problem.toStdString());
}

void MainWindow::showMessageBox(const std::string& text) {
    if (boxHook_) {
        boxHook_(text);
        return;
    }
    // The Help box offers the guide itself.
    (helpShown_ ? createHelpBox(boxText(text)) : createMessageBox(boxText(text)))->exec();
}

int MainWindow::messageDialog(const std::string& caption, const std::string& text) {
    if (dialogHook_) return dialogHook_(caption, text);
    const int pressed = createMessageDialog(qs(caption), boxText(text))->exec();
    return pressed == QMessageBox::Ok ? kDialogOk : kDialogCancel;
}

void MainWindow::showInfoBox(const std::string& caption, const std::string& text) {
    if (infoHook_) {
        infoHook_(caption, text);
        return;
    }
    auto box = createMessageBox(boxText(text));
    box->setWindowTitle(QString::fromStdString(caption));
    box->exec();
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

// The weave-change search.

bool MainWindow::suggestRunning() const { return suggest_->running(); }

void MainWindow::startSuggest() {
    if (suggest_->running()) return;
    SuggestOptions options = suggestOptions_;
    // Where the verdict helper is there, single reversals that give an
    // unknot the moves cannot finish are listed too.
    if (VerdictLine::UnknotProof proof = verdict_->unknotProof()) options.provenUnknot = std::move(proof);
    ui_->SuggestButton->setEnabled(false);
    suggest_->start(lom_.state(), std::move(options));
}

void MainWindow::finishSuggest(const SuggestResult& result, const std::vector<int>& searchedTerms) {
    ui_->SuggestButton->setEnabled(true);
    if (storedTerms(lom_.state()) != searchedTerms) {
        showInfoBox("Suggest", "The sequence changed while the search ran: press Suggest again.");
        emit suggestFinished();
        return;
    }
    std::string entry;
    if (suggestHook_) {
        entry = suggestHook_(result);
    } else {
        SuggestDialog dialog(result, this);
        if (dialog.exec() == QDialog::Accepted) entry = dialog.chosenEntry();
    }
    if (!entry.empty()) {
        setText(Control::Edit2, entry);
        // Enter then changes the weave.
        ui_->Edit2->setFocus(Qt::OtherFocusReason);
    }
    emit suggestFinished();
}

// The verdict line.

void MainWindow::setVerdictEnabled(bool enabled) { verdict_->setEnabled(enabled); }

void MainWindow::setVerdictHelper(const std::string& path) { verdict_->setHelper(path); }

bool MainWindow::verdictAvailable() const { return verdict_->available(); }

}  // namespace cw
