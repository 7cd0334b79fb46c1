// How a window asks the user before work would be lost, and for the name of
// a file to open or to save to: through modal boxes and file dialogs, or, in
// tests, through an object that answers instead.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace cw {

class AskUser {
public:
    enum class Unsaved { Save, Discard, Cancel };

    virtual ~AskUser() = default;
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
