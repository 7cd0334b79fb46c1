// The input memo: a plain text box that stays quick on very long lines.
//
// Wrapping a line at word boundaries costs time that grows with the square
// of the longest run without a space: a megabyte of one character takes
// many seconds to lay out. Past kLongText characters the memo wraps
// anywhere instead, which is linear; below it, it wraps as usual. No new
// signals or properties: to Qt it is a QPlainTextEdit.
#pragma once

#include <QPlainTextEdit>

namespace cw {

class InputMemo : public QPlainTextEdit {
public:
    static constexpr qsizetype kLongText = 20000;

    using QPlainTextEdit::QPlainTextEdit;

    // Replaces the text, choosing the wrapping for it first.
    void setMemoText(const QString& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Chooses the wrapping for a text of `length` characters.
    void wrapFor(qsizetype length);
};

}  // namespace cw
