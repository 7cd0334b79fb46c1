// What Check Input leaves unread. It reads the input up to the first
// character that is not a space, a minus sign or a digit and ignores the
// rest without a message; this names that character and where it stands,
// for a hint beside the message line, and, when the check refused the text,
// says what that character means and what to type instead.
#pragma once

#include <string>

namespace cw {

// "Read up to the x in column 11; the rest was ignored.", or the empty text
// when nothing, or only white space, was left unread. A line break stops the
// reading itself, so the character always stands on the first line. Columns
// count characters (not bytes) from 1.
std::string CutNotice(const std::string& input);

// For a text Check Input refused: what stopped the reading and what to do
// about it, as in "Read up to the comma in column 2: separate terms by
// spaces only." The character and its column are those of CutNotice; the
// empty text when CutNotice is empty. Accepts any bytes; a character that is
// not valid UTF-8 is named as the bytes it holds.
std::string CutAdvice(const std::string& input);

}  // namespace cw
