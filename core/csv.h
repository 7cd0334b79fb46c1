// Comma-separated files as RFC 4180 describes them, and as spreadsheets
// write them: a header row, fields separated by commas, semicolons or tabs
// (whichever the header row uses), records ended by CRLF (a lone LF or CR is
// accepted too), a field in double quotes may hold the separator, quotes
// (doubled) and line breaks; lines with nothing on them are skipped.
//
// The bytes may be UTF-8 (with or without a byte order mark), UTF-16 with a
// byte order mark (little or big endian), or Windows-1252 when they are not
// UTF-8 (what spreadsheets on Windows write by default). The table holds
// UTF-8 text and remembers how its file was written; it is always written
// back in UTF-8, with the file's separator.
//
// Collections: a table whose header has the columns `name` and `sequence`
// (any case; a header with two of either is refused); every other column is
// kept as it is and where it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::csv {

// How the bytes of a file were read.
enum class Encoding {
    Utf8,         // UTF-8 (or plain ASCII), with or without a byte order mark
    Utf16LE,      // UTF-16, little endian, with a byte order mark
    Utf16BE,      // UTF-16, big endian, with a byte order mark
    Windows1252,  // bytes that are not UTF-8, read as Windows-1252
};

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;  // each as long as the header
    std::vector<int> rowLine;                    // line on which each row starts (1-based)
    // Written back at the start: the file began with one, or it was read
    // from UTF-16 or Windows-1252 (so that spreadsheets take the UTF-8
    // written back as UTF-8).
    bool byteOrderMark = false;
    char delimiter = ',';                // ',', ';' or '\t'
    Encoding encoding = Encoding::Utf8;  // how the file was read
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

// Reads a whole file's bytes. On a problem returns nullopt and fills
// `error` with the first one, its message ending in how to fix it: bad
// quoting, bytes that are no text in any encoding read here, a row with
// more or fewer fields than the header, a file without a header row.
// The separator is the one of comma, semicolon and tab found most often
// outside quotes in the header row (comma when none is).
std::optional<Table> read(std::string_view bytes, Error& error);

// Writes the table in UTF-8 with its delimiter: fields quoted when they hold
// the delimiter, a quote, a line break or start or end with a space; quotes
// doubled; every record ended by CRLF; the byte order mark when the table
// has one.
std::string write(const Table& table);

// One field as write() puts it with `delimiter`.
std::string field(std::string_view text, char delimiter = ',');

// For messages: "UTF-8", "UTF-8 with a byte order mark", "UTF-16 (little
// endian)", "UTF-16 (big endian)", "Windows-1252"; and "comma",
// "semicolon", "tab".
std::string encodingName(Encoding encoding, bool byteOrderMark);
std::string delimiterName(char delimiter);

// The columns of a collection.
struct CollectionColumns {
    std::size_t name = 0;
    std::size_t sequence = 0;
};
// Finds `name` and `sequence`; nullopt with an error at line 1 naming the
// missing column(s), or at the line and column of a second `name` or
// `sequence` column; the message says how to fix the header.
std::optional<CollectionColumns> collectionColumns(const Table& table, Error& error);

}  // namespace cw::csv
