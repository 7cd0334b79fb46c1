// Collection files: reading (UTF-8, UTF-16 and Windows-1252; commas,
// semicolons and tabs), writing back unchanged, and the line and column of
// the first problem of a bad file with how to fix it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/csv.h"

namespace cw {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The bytes of `text` (UTF-8) in UTF-16 with a byte order mark.
std::string utf16(std::string_view text, bool littleEndian) {
    // Every result starts with the byte order mark U+FEFF, so a reader always finds the order
    // marked; the cases that expect no mark never use this helper.
    std::u16string units = u"\uFEFF";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte alone: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four. Continuation bytes are read without checks, so `text`
        // must be well-formed UTF-8.
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Keeps only the payload bits of the lead byte: all 7 for one byte, then 5, 4 or 3 for the
        // longer forms.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // Each continuation byte adds its low six bits below the bits gathered so far.
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += static_cast<std::size_t>(len);
        // Code points above the basic plane become a surrogate pair. For example, U+1F600 minus
        // 0x10000 is 0xF600. Its top ten bits give 0xD800 + 0x3D = 0xD83D, and its low ten bits
        // give 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    // Each 16-bit unit becomes two bytes. With littleEndian the low byte goes first, so the mark
    // comes out as FF FE, and otherwise as FE FF.
    std::string out;
    for (const char16_t u : units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    }
    return out;
}

TEST(Csv, ReadsFields) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> header;
        Rows rows;
        // The expected rowLine, the source line on which each data row begins.
        std::vector<int> lines;
        bool bom;
    };
    const Case cases[] = {
        {"plain, LF", "name,sequence\nA,1 -1\n", {"name", "sequence"}, {{"A", "1 -1"}}, {2}, false},
        {"CRLF, no final break", "name,sequence\r\nA,1 -1\r\nB,-1 1", {"name", "sequence"},
         {{"A", "1 -1"}, {"B", "-1 1"}}, {2, 3}, false},
        {"byte order mark", "\xEF\xBB\xBFname,sequence\r\nA,1 -1\r\n", {"name", "sequence"}, {{"A", "1 -1"}}, {2}, true},
        {"quotes, commas, line breaks", "name,notes,sequence\r\n\"Jacob's, \"\"Ladder\"\"\",\"two\r\nlines\",1 -1\r\nC,,2 -2\r\n",
         {"name", "notes", "sequence"}, {{"Jacob's, \"Ladder\"", "two\r\nlines", "1 -1"}, {"C", "", "2 -2"}}, {2, 4}, false},
        {"blank lines skipped, CR alone", "name,sequence\r\rA,1 -1\r\n\r\n", {"name", "sequence"}, {{"A", "1 -1"}}, {3}, false},
        {"UTF-8 kept", "name,society\n\xC3\x9C" "bung \xE2\x80\x94 \xF0\x9F\xA7\xB6,Yolŋu\n", {"name", "society"},
         {{"\xC3\x9C" "bung \xE2\x80\x94 \xF0\x9F\xA7\xB6", "Yolŋu"}}, {2}, false},
        {"empty last field", "a,b\n1,\n", {"a", "b"}, {{"1", ""}}, {2}, false},
    };
    // ASSERT ends the whole test at the first case that fails to read, so the later EXPECTs never
    // dereference an empty result.
    for (const Case& c : cases) {
        csv::Error error;
        const auto table = csv::read(c.text, error);
        ASSERT_TRUE(table.has_value()) << c.what << ": " << error.text();
        EXPECT_EQ(table->header, c.header) << c.what;
        EXPECT_EQ(table->rows, c.rows) << c.what;
        EXPECT_EQ(table->rowLine, c.lines) << c.what;
        EXPECT_EQ(table->byteOrderMark, c.bom) << c.what;
    }
}

// Detects encoding, separator and mark from raw bytes, then writes the table and reads it again.
// Writing must keep the separator and produce UTF-8 with a mark exactly when the source had one.
TEST(Csv, ReadsWhatSpreadsheetsWrite) {
    struct Case {
        const char* what;
        std::string bytes;
        Rows rows;  // the header first
        char delimiter;
        csv::Encoding encoding;
        bool bom;  // written back with one
    };
    // The first field holds a semicolon inside quotes, which must not split it. The last field
    // holds a comma unquoted, which must not count as a separator in a semicolon file.
    const std::string accents = "name;sequence;notes\r\n\"Caf\xC3\xA9; \xE2\x82\xAC 5\";1 -1;\xF0\x9F\xA7\xB6, na\xC3\xAFve\r\n";
    const Rows accentRows = {{"name", "sequence", "notes"}, {"Caf\xC3\xA9; \xE2\x82\xAC 5", "1 -1", "\xF0\x9F\xA7\xB6, na\xC3\xAFve"}};
    using E = csv::Encoding;
    // The two UTF-16 cases always expect a mark because utf16 always prepends one.
    const Case cases[] = {
        {"UTF-8, semicolons", accents, accentRows, ';', E::Utf8, false},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + accents, accentRows, ';', E::Utf8, true},
        {"UTF-16 little endian", utf16(accents, true), accentRows, ';', E::Utf16LE, true},
        {"UTF-16 big endian", utf16(accents, false), accentRows, ';', E::Utf16BE, true},
        {"Windows-1252: accents, euro sign, curly quotes",
         "name;sequence;notes\r\n\"Caf\xE9; \x80 5\";1 -1;\x93na\xEFve\x94, \x85\r\n",
         {{"name", "sequence", "notes"}, {"Caf\xC3\xA9; \xE2\x82\xAC 5", "1 -1", "\xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D, \xE2\x80\xA6"}},
         ';', E::Windows1252, true},
        {"tabs, the other separators quoted and not", "name\tsequence\tnotes\n\"a\tb\"\t1 -1\tx;y,z\n",
         {{"name", "sequence", "notes"}, {"a\tb", "1 -1", "x;y,z"}}, '\t', E::Utf8, false},
        {"commas; semicolons in quotes do not count", "\"a;b;c\",name,sequence\n\"x,y\",A,1 -1\n",
         {{"a;b;c", "name", "sequence"}, {"x,y", "A", "1 -1"}}, ',', E::Utf8, false},
        {"one column", "name\nA\n", {{"name"}, {"A"}}, ',', E::Utf8, false},
    };
    for (const Case& c : cases) {
        csv::Error error;
        const auto table = csv::read(c.bytes, error);
        ASSERT_TRUE(table.has_value()) << c.what << ": " << error.text();
        // Putting the header in front lets one Rows comparison cover the header and the data.
        Rows got = table->rows;
        got.insert(got.begin(), table->header);
        EXPECT_EQ(got, c.rows) << c.what;
        EXPECT_EQ(table->delimiter, c.delimiter) << c.what;
        EXPECT_EQ(table->encoding, c.encoding) << c.what;
        EXPECT_EQ(table->byteOrderMark, c.bom) << c.what;
        // Written back in UTF-8 with the file's separator, it reads the same.
        const std::string text = csv::write(*table);
        // rfind with position 0 only matches at the start, so this is a prefix test for the mark.
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0) == 0, c.bom) << c.what;
        // Only a file with two or more columns has a separator after the first header name, so
        // one-column files skip this check.
        if (c.rows[0].size() > 1) {
            EXPECT_NE(text.find(c.rows[0][0] + c.delimiter), std::string::npos) << c.what;
        }
        const auto back = csv::read(text, error);
        ASSERT_TRUE(back.has_value()) << c.what << ": " << error.text();
        EXPECT_EQ(back->header, table->header) << c.what;
        EXPECT_EQ(back->rows, table->rows) << c.what;
        EXPECT_EQ(back->delimiter, c.delimiter) << c.what;
        // Whatever the source encoding was, write produces UTF-8, so the second read always
        // detects Utf8.
        EXPECT_EQ(back->encoding, E::Utf8) << c.what;
    }
    // A Windows-1252 file with every byte that has a character: each comes
    // back as the one character it stands for.
    std::string all = "name\n";
    // Bytes 0x80 to 0xFF are 128 bytes in one unterminated line. None of them is a comma,
    // semicolon, tab, quote or line break, so they form a single field.
    for (int b = 0x80; b <= 0xFF; ++b) all += static_cast<char>(b);
    csv::Error error;
    const auto table = csv::read(all, error);
    ASSERT_TRUE(table.has_value()) << error.text();
    ASSERT_EQ(table->encoding, E::Windows1252);
    const std::string& text = table->rows.at(0).at(0);
    std::size_t characters = 0;
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), one per character.
    for (const char ch : text) characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    // A count of 128 shows each source byte became exactly one character, none dropped or split.
    EXPECT_EQ(characters, 128u);
    EXPECT_EQ(text.substr(0, 3), "\xE2\x82\xAC");                    // 0x80, the euro sign
    EXPECT_EQ(text.substr(text.size() - 2), "\xC3\xBF");              // 0xFF
}

// Rows hold quotes, commas, every line-break kind, surrounding spaces, an all-empty row and
// non-ASCII text. Each must survive write then read, with and without a mark.
TEST(Csv, WritesWhatItReadsBack) {
    csv::Table t;
    t.header = {"name", "sequence", "society", "notes"};
    t.rows = {
        {"Opening A", "-1 -2 2 1", "Navajo", ""},
        {"a, \"b\"", "1 -1", " padded ", "line one\nline two\r\nline three\r"},
        {"", "", "", "\"\""},
        {"Ñandutí", "1 -2 2 -1", "Guaraní", "naïve, café"},
    };
    for (bool bom : {false, true}) {
        t.byteOrderMark = bom;
        const std::string text = csv::write(t);
        // Written files end with CRLF.
        EXPECT_EQ(text.rfind("\r\n"), text.size() - 2);
        csv::Error error;
        const auto back = csv::read(text, error);
        ASSERT_TRUE(back.has_value()) << error.text();
        EXPECT_EQ(back->header, t.header);
        EXPECT_EQ(back->rows, t.rows);
        EXPECT_EQ(back->byteOrderMark, bom);
        // And the second round gives the very same bytes.
        EXPECT_EQ(csv::write(*back), text);
    }
    // A file written by another program keeps its content through open and save.
    const std::string foreign = "\xEF\xBB\xBFsource,name,sequence,year\r\n\"ORVEX 5, p. 234\",Quarnby 43,1 -1,1931\r\n";
    csv::Error error;
    const auto table = csv::read(foreign, error);
    ASSERT_TRUE(table.has_value());
    // Byte equality here shows write keeps the mark and CRLF. It also shows write quotes the field
    // containing a comma and leaves the plain fields unquoted.
    EXPECT_EQ(csv::write(*table), foreign);
}

// Written plainly, an empty one-column row would be a blank line, which read skips. Getting both
// rows back shows write writes it in some other form.
TEST(Csv, WritesOneEmptyFieldSoThatItReadsBack) {
    csv::Table t;
    t.header = {"name"};
    t.rows = {{""}, {"x"}};
    csv::Error error;
    const auto back = csv::read(csv::write(t), error);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->rows, t.rows);
}

// Lines and columns are 1-based. A column counts characters, not bytes, and a leading mark is not
// counted: in the quote case, the u after "seq" is column 11. Field-count problems point at column
// 1 of the row.
TEST(Csv, NamesTheFirstProblem) {
    struct Case {
        std::string text;
        int line;
        int column;
        const char* words;  // part of the message
    };
    const Case cases[] = {
        {"name,sequence\nA,\"1 -1\n", 2, 3, "not closed"},
        {"name,sequence\nA,\"1 -1\"x\n", 2, 9, "after the closing quote"},
        {"name,sequence\nA,1 \"-1\"\n", 2, 5, "does not start with a quote"},
        {"name,sequence\r\nA,1 -1\r\nB\r\n", 3, 1, "1 field but the header has 2"},
        {"name,sequence\nA,1 -1,extra\n", 2, 1, "3 fields but the header has 2"},
        {"", 1, 1, "header row is needed"},
        {"\xEF\xBB\xBF", 1, 1, "header row is needed"},
        {"name,sequence\n\xC3\xA9t\xC3\xA9,\xFF\n", 2, 5, "not UTF-8"},
        {"\xEF\xBB\xBFname,\"seq\"uence\n", 1, 11, "after the closing quote"},
        {"name,notes,sequence\nA,\"x\ny\",1 -1\nB,\"open,2 -2\n", 4, 3, "not closed"},
        // Bytes read no way, each with what to do about it.
        {"\xEF\xBB\xBFname,sequence\nA\xE9,1 -1\n", 2, 2, "save the file again as UTF-8"},
        {std::string("name,sequence\nA,1 -1\nB\0,1\n", 26), 3, 2, "UTF-16 without a byte order mark"},
        {utf16("name,sequence\nA,1 -1\n", true).substr(0, 35), 2, 3, "save the file again as UTF-8"},
        {utf16("name,sequence\n", false) + std::string("\xD8\x3D\x00\x41", 4), 2, 1, "surrogate"},
        {"name;sequence\nA;1 -1;x\n", 2, 1, "separated by semicolons"},
        {"name\tsequence\nA,B\n", 2, 1, "separated by tabs"},
    };
    for (const Case& c : cases) {
        csv::Error error;
        // A failed read returns an empty optional and leaves its position and message in error.
        EXPECT_FALSE(csv::read(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.column, c.column) << c.text;
        EXPECT_NE(error.message.find(c.words), std::string::npos) << error.message;
        // text() always begins with "line L, column C: " followed by the message.
        EXPECT_EQ(error.text().rfind("line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": ", 0), 0u);
    }
}

TEST(Csv, FindsTheCollectionColumns) {
    struct Case {
        std::vector<std::string> header;
        bool ok;
        std::size_t name, sequence;
        const char* words;
    };
    const Case cases[] = {
        {{"name", "sequence"}, true, 0, 1, ""},
        {{"society", "Sequence", " Name "}, true, 2, 1, ""},
        {{"society", "Sequence", " Name ", "name"}, false, 0, 0, "a second \"name\" column"},
        {{"SEQUENCE", "name", "sequence"}, false, 0, 0, "a second \"sequence\" column"},
        {{"name", "notes"}, false, 0, 0, "no \"sequence\" column"},
        {{"sequence"}, false, 0, 0, "no \"name\" column"},
        {{"a", "b"}, false, 0, 0, "no \"name\" and no \"sequence\""},
    };
    for (const Case& c : cases) {
        csv::Table t;
        t.header = c.header;
        csv::Error error;
        const auto cols = csv::collectionColumns(t, error);
        // ASSERT stops a mismatched case before cols is dereferenced below.
        ASSERT_EQ(cols.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(cols->name, c.name);
            EXPECT_EQ(cols->sequence, c.sequence);
        } else {
            EXPECT_EQ(error.line, 1);
            EXPECT_NE(error.message.find(c.words), std::string::npos) << error.message;
            // A missing column: the message says what the header needs.
            if (std::string_view(c.words).rfind("no ", 0) == 0) {
                EXPECT_NE(error.message.find("separated by commas, semicolons or tabs"), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace cw
