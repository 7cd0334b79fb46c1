// Well-formed UTF-8; see utf8.h.
#include "core/utf8.h"

namespace cw {

// The lead byte fixes the length: 0xC2..0xDF starts 2 bytes, 0xE0..0xEF 3, 0xF0..0xF4 4. Leads
// 0xC0 and 0xC1 could only start overlong 2-byte forms, so they are refused with the rest.
std::size_t utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) return 1;
    std::size_t len = 0;
    unsigned int cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    }
    // Any other lead byte, including a continuation byte, or a sequence cut off by the end of the
    // text, gives 0.
    if (len == 0 || len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto d = static_cast<unsigned char>(text[k]);
        if (!isUtf8Continuation(d)) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // The assembled value must need its length and be a scalar value. For E0 80 80, cp is 0, below
    // 0x800, so it is overlong and gives 0.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = utf8SequenceLength(text.substr(i));
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string toValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = utf8SequenceLength(text.substr(i));
        if (len == 0) {
            // Only one byte is replaced before reading resumes, so a cut-off E2 82 at the end
            // becomes two U+FFFD.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

// The shortest form is chosen by value. For U+00E9: 0xE9 >> 6 is 3, giving 0xC3; 0xE9 & 0x3F is
// 0x29, giving 0xA9.
void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace cw
