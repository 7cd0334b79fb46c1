// Comma-separated collection files: reading, writing back unchanged, and the
// line and column of the first problem of a bad file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/csv.h"

namespace cw {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(Csv, ReadsFields) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> header;
        Rows rows;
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
    EXPECT_EQ(csv::write(*table), foreign);
}

TEST(Csv, WritesOneEmptyFieldSoThatItReadsBack) {
    csv::Table t;
    t.header = {"name"};
    t.rows = {{""}, {"x"}};
    csv::Error error;
    const auto back = csv::read(csv::write(t), error);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->rows, t.rows);
}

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
    };
    for (const Case& c : cases) {
        csv::Error error;
        EXPECT_FALSE(csv::read(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.column, c.column) << c.text;
        EXPECT_NE(error.message.find(c.words), std::string::npos) << error.message;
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
        ASSERT_EQ(cols.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(cols->name, c.name);
            EXPECT_EQ(cols->sequence, c.sequence);
        } else {
            EXPECT_EQ(error.line, 1);
            EXPECT_NE(error.message.find(c.words), std::string::npos) << error.message;
        }
    }
}

}  // namespace
}  // namespace cw
