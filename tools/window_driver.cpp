// The scenario driver on the real main window, created offscreen: texts go
// into the widgets, buttons are clicked, samples are chosen as the user's
// choice of an item does it, and the two boxes are answered: the plain box
// is reported, the OK/Cancel dialog answered from the queue.
#include <deque>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "tools/scenario_driver.h"
#include "ui/ask_user.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"

namespace cw::scenario {
namespace {

// A QApplication for the runner when none exists yet, on the offscreen
// platform unless another one was asked for.
std::unique_ptr<QApplication> makeApplication() {
    if (QCoreApplication::instance()) return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "cradlewise-scenario";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// The window's control of that object name (from the form main_window.ui);
// the driver stops the runner when the form no longer has it.
template <class T>
T& control(const MainWindow& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("the main window has no %s named %s", T::staticMetaObject.className(), name);
    return *found;
}

// Plays the user for the window's boxes: the plain box goes to the events
// with its text as the model gave it (lines joined by "\r\n"), the OK/Cancel
// dialog is answered from the queue.
class ScenarioUser final : public AskUser {
public:
    ScenarioUser(const Events& events, std::deque<int>& answers) : events_(events), answers_(answers) {}

    const MainWindow* window = nullptr;  // the window whose Sequence display a dialog reports

    int exec(QDialog& dialog) override {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box) return QDialog::Rejected;
        QString text = box->text();
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        if (!box->button(QMessageBox::Cancel)) {
            if (events_.box) events_.box(text.toStdString());
            return QMessageBox::Ok;
        }
        int answer = kDialogOk;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
        if (events_.dialog)
            events_.dialog(box->windowTitle().toStdString(), text.toStdString(),
                           window ? window->text(Control::SeqMemo) : std::string(), answer);
        return answer == kDialogOk ? QMessageBox::Ok : QMessageBox::Cancel;
    }
    Unsaved unsavedWork(QWidget*, const QString&, const QString&) override { return Unsaved::Discard; }
    QString openPath(QWidget*, const QString&, const QString&) override { return {}; }
    QString savePath(QWidget*, const QString&, const QString&, const QString&) override { return {}; }

private:
    Events events_;
    std::deque<int>& answers_;
};

class WindowDriver : public Driver {
public:
    explicit WindowDriver(const Events& events)
        : app_(makeApplication()), user_(events, answers_), window_(std::make_unique<MainWindow>()) {
        user_.window = window_.get();
        // The verdict line is no part of what a scenario prints.
        window_->setVerdictEnabled(false);
        window_->setAskUser(&user_);
        window_->show();
    }

    void type(Control c, const std::string& text) override {
        switch (c) {
            case Control::Inputpanel:
                control<QPlainTextEdit>(*window_, "Inputpanel").setPlainText(toMemoDocument(text));
                break;
            case Control::Edit2: control<QLineEdit>(*window_, "Edit2").setText(QString::fromStdString(text)); break;
            default: window_->setText(c, text); break;
        }
    }

    void click(Button b) override {
        const char* name = "";
        switch (b) {
            case Button::Check: name = "Button1"; break;
            case Button::Analyse: name = "Button2"; break;
            case Button::Weave: name = "Button4"; break;
            case Button::Help: name = "Button5"; break;
            case Button::Clear: name = "Button6"; break;
            case Button::Quit: name = "Quit"; break;
        }
        control<QPushButton>(*window_, name).click();
    }

    // What the combo box does when the user picks an item: the item becomes
    // current (its text shows in the box) and `activated` is emitted.
    void choose(int index) override {
        QComboBox& box = control<QComboBox>(*window_, "Samples");
        box.setCurrentIndex(index);
        emit box.activated(index);
    }

    void queueAnswer(int answer) override { answers_.push_back(answer); }

    StateLine state() override { return readState(*window_, window_->lom().state()); }

private:
    std::unique_ptr<QApplication> app_;  // declared first: outlives the window
    std::deque<int> answers_;
    ScenarioUser user_;  // outlives the window, which asks it
    std::unique_ptr<MainWindow> window_;
};

}  // namespace

std::unique_ptr<Driver> makeWindowDriver(const Events& events) { return std::make_unique<WindowDriver>(events); }

}  // namespace cw::scenario
