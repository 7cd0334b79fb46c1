// Well-formed UTF-8: a test, and a repair that puts U+FFFD in place of each
// byte that is not part of a well-formed sequence (no overlong forms, no
// surrogates, nothing above U+10FFFF).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cw {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when there is none (an ASCII byte counts as a sequence of 1).
std::size_t utf8SequenceLength(std::string_view text);

// Whether all of `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);

// `text` with each byte that is not part of a well-formed sequence replaced
// by U+FFFD.
std::string toValidUtf8(std::string_view text);

}  // namespace cw
