// Texts between the window model and Qt's controls.
//
// The window model's texts join lines with "\r\n"; a text document knows
// paragraphs and line separators. A "\r\n" (what Enter gives) becomes a
// paragraph, a lone "\n" a line separator and a lone "\r" the
// carriage-return symbol, so that whatever text is set reads back unchanged.
// Colours: the model speaks BGR (255 is red), Qt RGB.
#pragma once

#include <string>

#include <QString>

class QPlainTextEdit;

namespace cw {

// `text` as a memo's plain text (for setPlainText).
QString toMemoDocument(const std::string& text);
// The memo's document as the model's text; the inverse of toMemoDocument.
std::string fromMemoDocument(const QPlainTextEdit& memo);

// A BGR colour (0xBBGGRR) as RGB (0xRRGGBB), and back; the bits above the
// lowest 24 are dropped.
int rgbFromBgr(int bgr);
int bgrFromRgb(int rgb);

}  // namespace cw
