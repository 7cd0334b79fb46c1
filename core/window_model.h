// What the logic needs of the window, and nothing more.
//
// The handlers read and write the window only through this interface, so the
// same code runs against the real Qt window and against PlainModel in tests.
#pragma once

#include <string>

namespace cw {

// The controls whose texts the handlers read or write.
enum class Control {
    Inputpanel,  // input memo
    Edit2,       // weave entry box
    SeqMemo,     // sequence display
    WeaveMemo,   // weave list display
    Label8,      // message line
    Samples,     // displayed text of the sample list
};

// Answers of the OK/Cancel message dialog.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

class WindowModel {
public:
    virtual ~WindowModel() = default;

    // Texts. Reading a memo gives the whole text as typed, lines ended with
    // Enter joined by "\r\n". Setting the Samples text never counts as the
    // user's choice of a sample.
    virtual std::string text(Control c) const = 0;
    virtual void setText(Control c, const std::string& text) = 0;

    // Font colour of the message line, in BGR form (255 red, 0xFF0000 blue).
    virtual int label8Color() const = 0;
    virtual void setLabel8Color(int bgr) = 0;

    // Look of the message line, set once when the window is created.
    virtual void setLabel8Background(int bgr) = 0;
    virtual void setLabel8Bold(bool bold) = 0;
    virtual void setLabel8FontSize(int points) = 0;

    // The sample list: selected index (-1 when none), item texts, and the
    // value part of an item (after its first '=', or the whole item).
    virtual int samplesItemIndex() const = 0;
    virtual int samplesItemCount() const = 0;
    virtual std::string samplesItem(int index) const = 0;
    std::string samplesItemValue(int index) const;

    // A plain modal box with one text and an OK button.
    virtual void showMessageBox(const std::string& text) = 0;

    // A modal dialog with the error symbol and the buttons OK and Cancel;
    // returns kDialogOk or kDialogCancel.
    virtual int messageDialog(const std::string& caption, const std::string& text) = 0;

    // Closes the main window, which ends the program.
    virtual void closeWindow() = 0;

    // Told, not asked: the analysis stopped at a trace pause and the trace
    // dialog comes next, with the terms of the pass in the sequence display.
    // A window that draws the figure redraws it here; others ignore it.
    virtual void tracePaused() {}
};

}  // namespace cw
