// The main window's boxes and dialogs: the plain box of the handlers (and
// the Help box that offers the guide), the trace pause's OK/Cancel dialog,
// the window's own information boxes, and who is shown them.
#include <algorithm>
#include <memory>
#include <string>

#include <QPushButton>
#include <QScreen>

#include "core/window_model.h"
#include "ui/ask_user.h"
#include "ui/collection_window.h"
#include "ui/documentation.h"
#include "ui/main_window.h"
#include "ui/trace_window.h"
#include "ui_main_window.h"

namespace cw {
namespace {

// The plain boxes show their text with "\n" line ends.
QString boxText(const std::string& text) {
    QString t = QString::fromStdString(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

}  // namespace

AskUser& MainWindow::ask() const { return ask_ ? *ask_ : AskUser::dialogs(); }

void MainWindow::setAskUser(AskUser* ask) {
    ask_ = ask;
    if (collection_) collection_->setAskUser(ask);
    if (trace_) trace_->setAskUser(ask);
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
    // The Help box offers the guide itself.
    const std::unique_ptr<QMessageBox> box = helpShown_ ? createHelpBox(boxText(text)) : createMessageBox(boxText(text));
    ask().exec(*box);
}

int MainWindow::messageDialog(const std::string& caption, const std::string& text) {
    const std::unique_ptr<QMessageBox> box = createMessageDialog(QString::fromStdString(caption), boxText(text));
    return ask().exec(*box) == QMessageBox::Ok ? kDialogOk : kDialogCancel;
}

void MainWindow::showInfoBox(const std::string& caption, const std::string& text) {
    const std::unique_ptr<QMessageBox> box = createMessageBox(boxText(text));
    box->setWindowTitle(QString::fromStdString(caption));
    ask().exec(*box);
}

}  // namespace cw
