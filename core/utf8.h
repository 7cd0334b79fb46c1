// UTF-8, in one place for the whole program: whether bytes are well-formed
// (no overlong forms, no surrogates, nothing above U+10FFFF), a repair that
// puts U+FFFD in place of each byte that is not part of a well-formed
// sequence, and the encoding of one code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cw {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when there is none (an ASCII byte counts as a sequence of 1).
std::size_t utf8SequenceLength(std::string_view text);

// Whether `byte` is a continuation byte (10xxxxxx), i.e. not the first byte
// of a character.
constexpr bool isUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Whether all of `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);

// `text` with each byte that is not part of a well-formed sequence replaced
// by U+FFFD.
std::string toValidUtf8(std::string_view text);

// Appends the UTF-8 encoding of `codePoint` to `out`. Expects a code point
// (at most U+10FFFF); a surrogate is encoded as it is, so callers that read
// UTF-16 pair them first.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace cw
