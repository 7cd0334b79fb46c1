// What Check Input leaves unread. It reads the input up to the first
// character that is not a space, a minus sign or a digit and ignores the
// rest without a message; this names that character and where it stands,
// for a hint beside the message line.
#pragma once

#include <string>

namespace cw {

// "Read up to the x in column 11; the rest was ignored.", or the empty text
// when nothing, or only white space, was left unread. A line break stops the
// reading itself, so the character always stands on the first line. Columns
// count characters (not bytes) from 1.
std::string CutNotice(const std::string& input);

}  // namespace cw
