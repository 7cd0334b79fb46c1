// The hint that names what Check Input left unread.
#include <gtest/gtest.h>

#include <string>

#include "core/input_cut.h"

namespace {

struct CutCase {
    const char* input;
    const char* notice;
};

TEST(CutNotice, NamesTheFirstUnreadCharacterAndItsColumn) {
    const CutCase cases[] = {
        {"1 -1 2 -2 x 7", "Read up to the x in column 11; the rest was ignored."},
        {"1 -1a2 -2", "Read up to the a in column 5; the rest was ignored."},
        {"+1 -1", "Read up to the + in column 1; the rest was ignored."},
        {"1 -1\r\n2 -2", "Read up to the line break in column 5; the rest was ignored."},
        {"1 -1\n2 -2", "Read up to the line break in column 5; the rest was ignored."},
        {"1 -1\t2 -2", "Read up to the tab in column 5; the rest was ignored."},
        {"1 \"2\"", "Read up to the quotation mark (\") in column 3; the rest was ignored."},
        {"1 -1 \x01", "Read up to the control character in column 6; the rest was ignored."},
        // Columns count characters: the accented letter is one column of
        // two bytes, and is named whole.
        {"1 -1 \xC3\xA9 2", "Read up to the \xC3\xA9 in column 6; the rest was ignored."},
    };
    for (const CutCase& c : cases) EXPECT_EQ(cw::CutNotice(c.input), c.notice) << c.input;
}

TEST(CutNotice, SaysNothingWhenNothingOrOnlyWhiteSpaceWasCut) {
    for (const char* input : {"", "1 -1", "1 -1 ", "   ", "1 -1\r\n", "1 -1\r\n\r\n  \t", "- 5 --"})
        EXPECT_EQ(cw::CutNotice(input), "") << input;
}

}  // namespace
