#include "ui/main_window.h"

#include <algorithm>
#include <exception>
#include <limits>

#include <QAbstractItemView>
#include <QApplication>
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
#include <QToolTip>

#include "core/analysis/analysis.h"
#include "core/input_cut.h"
#include "ui/catalogue.h"
#include "ui/collection_window.h"
#include "ui/documentation.h"
#include "ui/figure_link.h"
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
    const QList<QWidget*> widen = {ui_->Inputpanel, ui_->SeqMemo, ui_->WeaveMemo, ui_->VerdictLine, ui_->Bevel4};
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
    connect(ui_->Samples, &QComboBox::activated, this, [this] { run(&TLOM01::SamplesChange, Effect::Changed); });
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
    const std::string notice = CutNotice(text(Control::Inputpanel));
    QPalette pal = ui_->Label2->palette();
    pal.setColor(QPalette::WindowText, notice.empty() ? palette().color(QPalette::WindowText) : QColor(Qt::gray));
    ui_->Label2->setPalette(pal);
    ui_->Label2->setText(notice.empty() ? kStartHint : QString::fromStdString(notice));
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
        case Control::Inputpanel: ui_->Inputpanel->setMemoText(toMemoDocument(text)); break;
        case Control::Edit2: ui_->Edit2->setText(qs(text)); break;
        case Control::SeqMemo: ui_->SeqMemo->setPlainText(toMemoDocument(text)); break;
        case Control::WeaveMemo: ui_->WeaveMemo->setPlainText(toMemoDocument(text)); break;
        case Control::Label8:
            ui_->Label8->setText(qs(text));
            ui_->Label8->adjustSize();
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
    if (!entry.empty()) setText(Control::Edit2, entry);
    emit suggestFinished();
}

// The verdict line.

void MainWindow::setVerdictEnabled(bool enabled) { verdict_->setEnabled(enabled); }

void MainWindow::setVerdictHelper(const std::string& path) { verdict_->setHelper(path); }

bool MainWindow::verdictAvailable() const { return verdict_->available(); }

}  // namespace cw
