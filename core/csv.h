// Comma-separated files as RFC 4180 describes them, in UTF-8: a header row,
// fields separated by commas, records ended by CRLF (a lone LF or CR is
// accepted too), a field in double quotes may hold commas, quotes (doubled)
// and line breaks. A UTF-8 byte order mark at the start is read and
// remembered; lines with nothing on them are skipped.
//
// Collections: a table whose header has the columns `name` and `sequence`
// (any case; a header with two of either is refused); every other column is kept as it is
// and where it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::csv {

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;  // each as long as the header
    std::vector<int> rowLine;                    // line on which each row starts (1-based)
    bool byteOrderMark = false;                  // the file began with one; written back
};

// Where the first problem of a file is: 1-based line, and 1-based column
// counted in characters (not bytes) on that line.
struct Error {
    int line = 0;
    int column = 0;
    std::string message;
    // "line L, column C: MESSAGE"
    std::string text() const;
};

// Reads a whole file's text. On a problem returns nullopt and fills `error`
// with the first one: bad quoting, text that is not UTF-8, a row with more
// or fewer fields than the header, a file without a header row.
std::optional<Table> read(std::string_view text, Error& error);

// Writes the table: fields quoted when they hold a comma, a quote, a line
// break or start or end with a space; quotes doubled; every record ended by
// CRLF; the byte order mark when the table has one.
std::string write(const Table& table);

// One field as write() puts it.
std::string field(std::string_view text);

// The columns of a collection.
struct CollectionColumns {
    std::size_t name = 0;
    std::size_t sequence = 0;
};
// Finds `name` and `sequence`; nullopt with an error at line 1 naming the
// missing column(s), or at the line and column of a second `name` or
// `sequence` column.
std::optional<CollectionColumns> collectionColumns(const Table& table, Error& error);

}  // namespace cw::csv
