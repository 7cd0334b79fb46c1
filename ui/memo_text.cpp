// Texts between the window model and Qt's controls: line ends and colours.
#include "ui/memo_text.h"

#include <QChar>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace cw {
namespace {

constexpr char16_t kLineSeparator = 0x2028;       // a line break inside a paragraph
constexpr char16_t kParagraphSeparator = 0x2029;  // how a document stores a paragraph end
constexpr char16_t kCarriageReturnSymbol = 0x240D;

}  // namespace

QString toMemoDocument(const std::string& text) {
    const QString in = QString::fromStdString(text);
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
    return out.toStdString();
}

int rgbFromBgr(int bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

int bgrFromRgb(int rgb) { return rgbFromBgr(rgb); }

}  // namespace cw
