#include "ui/input_memo.h"

#include <QMimeData>
#include <QTextDocument>
#include <QTextOption>

namespace cw {

void InputMemo::wrapFor(qsizetype length) {
    const auto mode = length > kLongText ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode) setWordWrapMode(mode);
}

void InputMemo::setMemoText(const QString& text) {
    // The old text must not be laid out again in the slow way: wrap
    // anywhere first when either text is long, and go back to word wrapping
    // only once the long one is gone.
    if (text.size() > kLongText || document()->characterCount() > kLongText)
        setWordWrapMode(QTextOption::WrapAnywhere);
    setPlainText(text);
    wrapFor(text.size());
}

void InputMemo::insertFromMimeData(const QMimeData* source) {
    // The layout runs as the text goes in: choose the wrapping before.
    if (source && source->hasText()) wrapFor(document()->characterCount() + source->text().size());
    QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace cw
