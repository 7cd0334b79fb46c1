// The user, as the window tests play it: answers a window's questions about
// unsaved work from a queue (Cancel when it is empty), gives file names from
// fields the test sets, counting every question, and answers every other box
// or dialog through `onDialog` (Rejected when none is set), keeping the title
// and text of each.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

#include "ui/ask_user.h"

namespace cw::testing {

struct AnswerUser : AskUser {
    std::deque<Unsaved> answers;
    QStringList asked;       // the caption of every unsaved-work question
    QString openWith;        // the next file to open; empty: cancelled
    QString saveTo;          // the next file to save to; empty: cancelled
    int pathsAsked = 0;
    std::function<int(QDialog&)> onDialog;
    QStringList dialogTitles;  // the title of every box or dialog shown
    QStringList dialogTexts;   // its text (a message box's), or empty

    int exec(QDialog& dialog) override {
        dialogTitles << dialog.windowTitle();
        const auto* box = qobject_cast<QMessageBox*>(&dialog);
        dialogTexts << (box ? box->text() : QString());
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }

    Unsaved unsavedWork(QWidget*, const QString& caption, const QString&) override {
        asked << caption;
        if (answers.empty()) return Unsaved::Cancel;
        const Unsaved a = answers.front();
        answers.pop_front();
        return a;
    }
    QString openPath(QWidget*, const QString&, const QString&) override {
        ++pathsAsked;
        return openWith;
    }
    QString savePath(QWidget*, const QString&, const QString&, const QString&) override {
        ++pathsAsked;
        return saveTo;
    }
};

}  // namespace cw::testing
