#include "ui/main_window.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTextDocument>

#include "core/analysis/analysis.h"
#include "ui/catalogue.h"
#include "ui/suggest_dialog.h"
#ifdef CRADLEWISE_HAS_FIGURE
#include "ui/figure_window.h"
#endif
#include "ui_main_window.h"

#ifdef CRADLEWISE_HAS_VERDICT
#include "topology/verdict_client.h"
#endif

namespace cw {
namespace {

constexpr char16_t kLineSeparator = 0x2028;       // a line break inside a paragraph
constexpr char16_t kParagraphSeparator = 0x2029;  // how a document stores a paragraph end
constexpr char16_t kCarriageReturnSymbol = 0x240D;

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

// The plain boxes show their text with "\n" line ends.
QString boxText(const std::string& text) {
    QString t = qs(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

}  // namespace

QString toMemoDocument(const std::string& text) {
    const QString in = qs(text);
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n') {
            out += u'\n';  // setPlainText makes it a paragraph end
            ++i;
        } else if (c == u'\n') {
            out += QChar(kLineSeparator);
        } else if (c == u'\r') {
            out += QChar(kCarriageReturnSymbol);
        } else {
            out += c;
        }
    }
    return out;
}

std::string fromMemoDocument(const QPlainTextEdit& memo) {
    const QString raw = memo.document()->toRawText();
    QString out;
    out.reserve(raw.size() + 16);
    for (const QChar c : raw) {
        if (c == QChar(kParagraphSeparator)) {
            out += QStringLiteral("\r\n");
        } else if (c == QChar(kLineSeparator)) {
            out += u'\n';
        } else if (c == QChar(kCarriageReturnSymbol)) {
            out += u'\r';
        } else {
            out += c;
        }
    }
    return ss(out);
}

int rgbFromBgr(int bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

int bgrFromRgb(int rgb) { return rgbFromBgr(rgb); }

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::LOM01>()), lom_(*this) {
    ui_->setupUi(this);
    setUpControls();
    connectEvents();
    setVerdictEnabled(true);
    run(&TLOM01::FormCreate);
}

MainWindow::~MainWindow() {
    stopSuggest();
    verdict_.reset();  // no verdict arrives once this has returned
}

void MainWindow::setUpControls() {
    move(19, 80);
    setFixedSize(984, 451);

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
    connect(ui_->Quit, &QPushButton::clicked, this, [this] { run(&TLOM01::QuitClick); });
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { run(&TLOM01::Button1Click); });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { run(&TLOM01::Button2Click); });
    connect(ui_->Button4, &QPushButton::clicked, this, [this] { run(&TLOM01::Button4Click); });
    connect(ui_->Button5, &QPushButton::clicked, this, [this] { run(&TLOM01::Button5Click); });
    connect(ui_->Button6, &QPushButton::clicked, this, [this] { run(&TLOM01::Button6Click); });
    // Only a choice of an item counts, and choosing the same item again
    // reloads it; typing in the box's edit field does not.
    connect(ui_->Samples, &QComboBox::activated, this, [this] { run(&TLOM01::SamplesChange); });
    connect(ui_->SuggestButton, &QPushButton::clicked, this, [this] { startSuggest(); });
    connect(ui_->FigureButton, &QPushButton::clicked, this, [this] { openFigure(); });
#ifndef CRADLEWISE_HAS_FIGURE
    ui_->FigureButton->hide();
#endif
}

void MainWindow::openFigure() {
#ifdef CRADLEWISE_HAS_FIGURE
    if (!figure_) {
        // Its own top-level window, closed with the main window.
        figure_ = new FigureWindow(this);
        figure_->setAttribute(Qt::WA_DeleteOnClose);
    }
    refreshFigure();
    figure_->show();
    figure_->raise();
    figure_->activateWindow();
#endif
}

void MainWindow::refreshFigure() {
#ifdef CRADLEWISE_HAS_FIGURE
    auto* window = qobject_cast<FigureWindow*>(figure_.data());
    if (!window) return;
    const FigureState& st = lom_.state();
    std::vector<int> terms(st.Terms.begin(), st.Terms.begin() + std::clamp(st.CSlen, 0, kMaxTerms));
    std::vector<int> reversed(st.WeaveDone.begin(),
                              st.WeaveDone.begin() + std::clamp(st.WeaveDoneCount, 0, static_cast<int>(st.WeaveDone.size())));
    // In trace mode, the terms the last Move 3 pass moved.
    std::vector<int> moved;
    if (st.TraceMode == "yes")
        for (int p = 0; p < static_cast<int>(terms.size()); ++p)
            if (st.Locked[static_cast<std::size_t>(p)] == 1) moved.push_back(p);
    window->setFigure(std::move(terms), std::move(reversed), std::move(moved));
#endif
}

void MainWindow::run(void (TLOM01::*handler)()) {
    try {
        (lom_.*handler)();
        // Help and Quit leave the sequence alone; the others may change it.
        if (handler != &TLOM01::Button5Click && handler != &TLOM01::QuitClick) {
            refreshVerdict(handler == &TLOM01::Button2Click);
            refreshFigure();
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
        case Control::Inputpanel: ui_->Inputpanel->setPlainText(toMemoDocument(text)); break;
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

void MainWindow::showMessageBox(const std::string& text) {
    if (boxHook_) {
        boxHook_(text);
        return;
    }
    createMessageBox(boxText(text))->exec();
}

int MainWindow::messageDialog(const std::string& caption, const std::string& text) {
    // A trace pause: the figure shows the sequence as the pass left it.
    if (caption == kTraceCaption) refreshFigure();
    if (dialogHook_) return dialogHook_(caption, text);
    const int pressed = createMessageDialog(qs(caption), boxText(text))->exec();
    return pressed == QMessageBox::Ok ? kDialogOk : kDialogCancel;
}

void MainWindow::closeWindow() { close(); }

QPushButton* MainWindow::quitButton() const { return ui_->Quit; }
QPushButton* MainWindow::checkButton() const { return ui_->Button1; }
QPushButton* MainWindow::analyseButton() const { return ui_->Button2; }
QPushButton* MainWindow::weaveButton() const { return ui_->Button4; }
QPushButton* MainWindow::helpButton() const { return ui_->Button5; }
QPushButton* MainWindow::figureButton() const { return ui_->FigureButton; }
QWidget* MainWindow::figureWindow() const { return figure_.data(); }
QPushButton* MainWindow::clearButton() const { return ui_->Button6; }
QPlainTextEdit* MainWindow::inputPanel() const { return ui_->Inputpanel; }
QLineEdit* MainWindow::edit2() const { return ui_->Edit2; }
QPlainTextEdit* MainWindow::seqMemo() const { return ui_->SeqMemo; }
QPlainTextEdit* MainWindow::weaveMemo() const { return ui_->WeaveMemo; }
QLabel* MainWindow::label8() const { return ui_->Label8; }
QComboBox* MainWindow::samples() const { return ui_->Samples; }
QPushButton* MainWindow::suggestButton() const { return ui_->SuggestButton; }
QLineEdit* MainWindow::verdictLine() const { return ui_->VerdictLine; }

// The weave-change search.

void MainWindow::startSuggest() {
    if (suggestRunning()) return;
    const FigureState& st = lom_.state();
    auto state = std::make_shared<const FigureState>(st);
    std::vector<int> terms(st.Terms.begin(), st.Terms.begin() + st.CSlen);

    SuggestOptions options = suggestOptions_;
    options.cancel = &suggestCancel_;
#ifdef CRADLEWISE_HAS_VERDICT
    if (verdict_ && verdictAvailable()) {
        options.provenUnknot = [helper = verdictHelper_](const std::vector<int>& reversed) -> std::optional<bool> {
            topology::VerdictOptions limit;
            limit.helper = helper;
            limit.timeLimit = std::chrono::milliseconds(2000);
            topology::VerdictProcess process(reversed, limit);
            const topology::Verdict v = process.wait();
            if (v.kind == topology::Verdict::Unknot) return true;
            if (v.kind == topology::Verdict::Undecided) return std::nullopt;
            return false;
        };
    }
#endif
    suggestCancel_ = false;

    QPointer<QProgressDialog> progress = new QProgressDialog(
        QStringLiteral("Searching the weave changes that unravel the figure..."), QStringLiteral("Cancel"), 0, 0, this);
    progress->setWindowTitle(QStringLiteral("Suggest"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(400);
    connect(progress, &QProgressDialog::canceled, this, [this] { suggestCancel_ = true; });
    ui_->SuggestButton->setEnabled(false);

    suggestThread_ = std::thread([this, state, terms, options, progress] {
        SuggestResult result;
        try {
            result = SuggestWeaveChanges(*state, options);
        } catch (...) {
            result.outcome = SuggestResult::Outcome::NoneFound;
            result.cancelled = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, result, terms, progress] {
                if (progress) {
                    progress->disconnect(this);
                    progress->deleteLater();
                }
                if (suggestThread_.joinable()) suggestThread_.join();
                finishSuggest(result, terms);
            },
            Qt::QueuedConnection);
    });
}

void MainWindow::finishSuggest(const SuggestResult& result, const std::vector<int>& searchedTerms) {
    ui_->SuggestButton->setEnabled(true);
    const FigureState& st = lom_.state();
    const std::vector<int> now(st.Terms.begin(), st.Terms.begin() + st.CSlen);
    if (now != searchedTerms) {
        showMessageBox("The sequence changed while the search ran: press Suggest again.");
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
}

void MainWindow::stopSuggest() {
    suggestCancel_ = true;
    if (suggestThread_.joinable()) suggestThread_.join();
}

// The verdict line.

void MainWindow::setVerdictEnabled(bool enabled) {
#ifdef CRADLEWISE_HAS_VERDICT
    if (enabled && !verdict_) {
        topology::VerdictOptions options;
        options.helper = verdictHelper_;
        verdict_ = std::make_unique<topology::VerdictService>(
            [this](std::uint64_t ticket, const topology::Verdict& verdict) {
                QMetaObject::invokeMethod(
                    this, [this, ticket, verdict] { showVerdict(ticket, verdict); }, Qt::QueuedConnection);
            },
            options);
    } else if (!enabled) {
        verdict_.reset();
    }
#else
    (void)enabled;
#endif
    verdictTerms_.clear();
    verdictTicket_ = 0;
    ui_->VerdictLine->clear();
    refreshVerdict(false);
}

void MainWindow::setVerdictHelper(const std::string& path) {
    verdictHelper_ = path;
    if (verdict_) {
        setVerdictEnabled(false);
        setVerdictEnabled(true);
    }
}

bool MainWindow::verdictAvailable() const {
#ifdef CRADLEWISE_HAS_VERDICT
    std::error_code ec;
    const std::filesystem::path helper =
        verdictHelper_.empty() ? topology::defaultHelperPath() : std::filesystem::path(verdictHelper_);
    return verdict_ && std::filesystem::is_regular_file(helper, ec);
#else
    return false;
#endif
}

void MainWindow::refreshVerdict(bool afterAnalysis) {
#ifdef CRADLEWISE_HAS_VERDICT
    if (!verdict_) return;
    const FigureState& st = lom_.state();
    if (st.CSlen == 0) {
        verdict_->cancel();
        verdictTerms_.clear();
        verdictTicket_ = 0;
        ui_->VerdictLine->clear();
        return;
    }
    std::vector<int> terms(st.Terms.begin(), st.Terms.begin() + st.CSlen);
    if (terms == verdictTerms_) {
        // Same figure: only the advice may change, with whether the moves
        // have just been tried on it.
        if (afterAnalysis != verdictAfterAnalysis_) {
            verdictAfterAnalysis_ = afterAnalysis;
            if (lastVerdict_)
                ui_->VerdictLine->setText(QString::fromStdString(topology::describe(*lastVerdict_, !afterAnalysis)));
        }
        return;
    }
    verdictTerms_ = terms;
    verdictAfterAnalysis_ = afterAnalysis;
    lastVerdict_.reset();
    ui_->VerdictLine->setText(QStringLiteral("Verdict: working..."));
    verdictTicket_ = verdict_->request(std::move(terms));
#else
    (void)afterAnalysis;
#endif
}

void MainWindow::showVerdict(std::uint64_t ticket, const topology::Verdict& verdict) {
#ifdef CRADLEWISE_HAS_VERDICT
    if (ticket != verdictTicket_) return;  // a verdict on an earlier sequence
    lastVerdict_ = std::make_shared<topology::Verdict>(verdict);
    ui_->VerdictLine->setText(QString::fromStdString(topology::describe(verdict, !verdictAfterAnalysis_)));
    ui_->VerdictLine->setCursorPosition(0);
#else
    (void)ticket;
    (void)verdict;
#endif
}

}  // namespace cw
