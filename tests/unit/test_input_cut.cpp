// The hints that name what Check Input left unread and, for a refused text,
// what to type instead.
#include <gtest/gtest.h>

#include <string>

#include "core/input_cut.h"

namespace {

// One table row: a text as typed and the exact hint expected for it; both the CutNotice and the
// CutAdvice tables use it.
struct CutCase {
    const char* input;
    const char* notice;
};

// Columns start at 1: in 1 -1 2 -2 x 7 the x is the eleventh character, so column 11. Characters
// hard to see are named in words, and for a CR LF break the column is that of the CR.
TEST(CutNotice, NamesTheFirstUnreadCharacterAndItsColumn) {
    const CutCase cases[] = {
        {"1 -1 2 -2 x 7", "Read up to the x in column 11; the rest was ignored."},
        {"1 -1a2 -2", "Read up to the a in column 5; the rest was ignored."},
        {"+1 -1", "Read up to the + in column 1; the rest was ignored."},
        {"1 -1\r\n2 -2", "Read up to the line break in column 5; the rest was ignored."},
        {"1 -1\n2 -2", "Read up to the line break in column 5; the rest was ignored."},
        {"1 -1\t2 -2", "Read up to the tab in column 5; the rest was ignored."},
        {"1 \"2\"", "Read up to the quotation mark (\") in column 3; the rest was ignored."},
        {"1 -1, 2", "Read up to the comma in column 5; the rest was ignored."},
        {"1 -1\xC2\xA0" "2", "Read up to the no-break space in column 5; the rest was ignored."},
        {"1 -1 \x01", "Read up to the control character in column 6; the rest was ignored."},
        // Columns count characters: the accented letter is one column of
        // two bytes, and is named whole.
        {"1 -1 \xC3\xA9 2", "Read up to the \xC3\xA9 in column 6; the rest was ignored."},
    };
    for (const CutCase& c : cases) EXPECT_EQ(cw::CutNotice(c.input), c.notice) << c.input;
}

// Nothing but readable characters or trailing white space follows the last term here; - 5 -- is
// refused by Check Input yet reads to its end, so nothing counts as cut.
TEST(CutNotice, SaysNothingWhenNothingOrOnlyWhiteSpaceWasCut) {
    for (const char* input : {"", "1 -1", "1 -1 ", "   ", "1 -1\r\n", "1 -1\r\n\r\n  \t", "- 5 --"})
        EXPECT_EQ(cw::CutNotice(input), "") << input;
}

// The advice repeats the notice's opening but ends with a colon and an instruction picked by the
// kind of character: list separators, a ? marker, line breaks, letters, a plus sign, spaces that
// are not plain, minus look-alikes, and a catch-all for other punctuation and non-ASCII
// characters.
TEST(CutAdvice, SaysWhatStoppedTheReadingAndWhatToDo) {
    const CutCase cases[] = {
        {"1, -2, 3, -1, 2, -3", "Read up to the comma in column 2: separate terms by spaces only."},
        {"1 -2; 3", "Read up to the ; in column 5: separate terms by spaces only."},
        {"?1 -2 3 ?1 2 -3", "Read up to the ? in column 1: ?n marks an unknown crossing, for Look-alikes."},
        {"1 -2 3\r\n-1 2 -3",
         "Read up to the line break in column 7: put the whole sequence on one line; Input wraps long lines by "
         "itself."},
        {"1 -2 3\n-1 2 -3",
         "Read up to the line break in column 7: put the whole sequence on one line; Input wraps long lines by "
         "itself."},
        {"1 -2 x3 -1",
         "Read up to the x in column 6: type each crossing as a number, n when the string passes over it and -n "
         "when under."},
        {"A1 -1",
         "Read up to the A in column 1: type each crossing as a number, n when the string passes over it and -n "
         "when under."},
        {"+1 -1", "Read up to the + in column 1: write a crossing passed over as n, without a plus sign."},
        {"1\t-1", "Read up to the tab in column 2: separate terms by plain spaces."},
        {"1\xC2\xA0-1", "Read up to the no-break space in column 2: separate terms by plain spaces."},
        {"1 \xE2\x88\x92" "1",
         "Read up to the \xE2\x88\x92 in column 3: write a crossing passed under with the keyboard's minus sign, as "
         "-n."},
        {"1 \xE2\x80\x93" "1",
         "Read up to the \xE2\x80\x93 in column 3: write a crossing passed under with the keyboard's minus sign, as "
         "-n."},
        {"1 -1 (2 -2)", "Read up to the ( in column 6: a sequence holds only numbers, minus signs and spaces."},
        {"1 -1.", "Read up to the . in column 5: a sequence holds only numbers, minus signs and spaces."},
        {"1 \"2\"", "Read up to the quotation mark (\") in column 3: a sequence holds only numbers, minus signs "
                    "and spaces."},
        {"\xC3\xA9 1", "Read up to the \xC3\xA9 in column 1: a sequence holds only numbers, minus signs and "
                       "spaces."},
    };
    // Each row's text is compared whole, so any change in wording or punctuation fails that row.
    for (const CutCase& c : cases) EXPECT_EQ(cw::CutAdvice(c.input), c.notice) << c.input;
}

// Where nothing but white space was left unread, there is nothing to advise.
TEST(CutAdvice, SaysNothingWhereTheNoticeSaysNothing) {
    // The same inputs give an empty result from both functions.
    for (const char* input : {"", "1 -1", "1 -1 ", "   ", "1 -1\r\n", "1 -1\r\n\r\n  \t", "- 5 --"}) {
        EXPECT_EQ(cw::CutNotice(input), "") << input;
        EXPECT_EQ(cw::CutAdvice(input), "") << input;
    }
}

}  // namespace
