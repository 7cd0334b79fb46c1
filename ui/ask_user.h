// How a window asks the user anything: every modal box or dialog a window
// shows goes through exec(), the question before work would be lost through
// unsavedWork(), and the name of a file to open or to save to through
// openPath() and savePath(). The real object shows them; a test passes its
// own object (setAskUser on the window) that answers instead, reading the
// dialog it is handed.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace cw {

class AskUser {
public:
    enum class Unsaved { Save, Discard, Cancel };

    virtual ~AskUser() = default;
    // Shows `dialog` modally and returns what QDialog::exec would (for a
    // QMessageBox, the standard button pressed). The window builds the
    // dialog whole (texts, buttons, icon) before handing it here, so an
    // answering object sees exactly what the user would.
    virtual int exec(QDialog& dialog) = 0;
    // Work shown in `over` has not been saved: save it first, drop it, or
    // stay where the user was. `text` says what would be lost.
    virtual Unsaved unsavedWork(QWidget* over, const QString& caption, const QString& text) = 0;
    // A file to open, or to save to (`suggested`: the name offered); empty
    // when the user cancelled.
    virtual QString openPath(QWidget* over, const QString& caption, const QString& filter) = 0;
    virtual QString savePath(QWidget* over, const QString& caption, const QString& suggested,
                             const QString& filter) = 0;

    // The real boxes and dialogs, modal over the window that asks.
    static AskUser& dialogs();
};

namespace detail {

class DialogAskUser final : public AskUser {
public:
    int exec(QDialog& dialog) override { return dialog.exec(); }
    Unsaved unsavedWork(QWidget* over, const QString& caption, const QString& text) override {
        const auto pressed = QMessageBox::question(over, caption, text,
                                                   QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                                   QMessageBox::Save);
        if (pressed == QMessageBox::Save) return Unsaved::Save;
        return pressed == QMessageBox::Discard ? Unsaved::Discard : Unsaved::Cancel;
    }
    QString openPath(QWidget* over, const QString& caption, const QString& filter) override {
        return QFileDialog::getOpenFileName(over, caption, QString(), filter);
    }
    QString savePath(QWidget* over, const QString& caption, const QString& suggested, const QString& filter) override {
        return QFileDialog::getSaveFileName(over, caption, suggested, filter);
    }
};

}  // namespace detail

inline AskUser& AskUser::dialogs() {
    static detail::DialogAskUser real;
    return real;
}

}  // namespace cw
