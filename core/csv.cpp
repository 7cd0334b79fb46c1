// Reading and writing comma-, semicolon- and tab-separated files; see csv.h.
#include "core/csv.h"

#include "core/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace cw::csv {
namespace {

// Removed from the start of UTF-8 input by decode, and put back at the start by write when
// Table.byteOrderMark is set.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How to fix a file whose bytes are not read here.
constexpr std::string_view kSaveAsUtf8 =
    "save the file again as UTF-8 text (\"CSV UTF-8\" in a spreadsheet's Save As)";

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined are
// read as the control characters of the same value, as Windows does.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Line and column of a byte offset (lines end at CRLF, LF or CR; columns
// count characters).
Error at(std::string_view text, std::size_t offset, std::string message) {
    Error e;
    e.line = 1;
    e.column = 1;
    e.message = std::move(message);
    // Only bytes before offset are counted, so an offset past the end reports the position just
    // after the last character.
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // A CRLF counts as one break only when its LF also lies before offset. If offset
            // points at the LF, the CR alone has already moved to the next line at column 1.
            if (i + 1 < text.size() && text[i + 1] == '\n' && i + 1 < offset) ++i;
            ++e.line;
            e.column = 1;
        } else if (c == '\n') {
            ++e.line;
            e.column = 1;
        } else if (!isUtf8Continuation(static_cast<unsigned char>(c))) {
            // Continuation bytes do not advance the column, so columns count characters. For
            // example, with a two-byte character followed by a comma, the comma at byte 2 is
            // column 2.
            ++e.column;
        }
    }
    return e;
}

// Offset of the first byte that does not belong to well-formed UTF-8, or
// npos; `multibyte` tells whether any character of two bytes or more came
// before it.
std::size_t firstBadUtf8(std::string_view s, bool& multibyte) {
    multibyte = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t len = utf8SequenceLength(s.substr(i));
        // utf8SequenceLength gives 0 for a byte that cannot start or finish a well-formed
        // character here; that byte's offset is the answer.
        if (len == 0) return i;
        multibyte = multibyte || len > 1;
        i += len;
    }
    return std::string_view::npos;
}

// Whether any well-formed character of two bytes or more is in `s`.
bool hasMultibyteUtf8(std::string_view s) {
    for (std::size_t from = 0; from < s.size();) {
        bool multibyte = false;
        const std::size_t bad = firstBadUtf8(s.substr(from), multibyte);
        if (multibyte) return true;
        if (bad == std::string_view::npos) return false;
        // Resumes one byte past each bad byte. For bytes [bad, a, two-byte char], the first scan
        // stops at 0 with no multibyte seen, and the second scan from 1 finds the two-byte
        // character.
        from += bad + 1;
    }
    return false;
}

struct Decoded {
    std::string text;  // UTF-8, without a byte order mark
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;
};

std::optional<Decoded> fromUtf16(std::string_view bytes, bool littleEndian, Error& error) {
    Decoded d;
    d.encoding = littleEndian ? Encoding::Utf16LE : Encoding::Utf16BE;
    d.byteOrderMark = true;
    d.text.reserve(bytes.size());
    // Reads the two bytes at i as one code unit in the chosen byte order; the caller keeps i + 1
    // within bounds.
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(littleEndian ? (b << 8 | a) : (a << 8 | b));
    };
    // Starts at 2 to skip the byte order mark that decode has already matched.
    std::size_t i = 2;
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        // A pair is taken only when a full second unit (bytes i+2 and i+3) exists.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For example, units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
                // and i moves past both units.
                appendUtf8(d.text, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A high surrogate without a low one following, or a low surrogate on its own, is refused.
        if (u >= 0xD800 && u <= 0xDFFF) {
            // The position is taken in the text decoded so far, so its line and column count the
            // file's characters.
            error = at(d.text, d.text.size(),
                       "a broken UTF-16 character (half of a surrogate pair): " + std::string(kSaveAsUtf8));
            return std::nullopt;
        }
        appendUtf8(d.text, u);
    }
    // An odd byte count leaves a single byte that the loop never read.
    if (i < bytes.size()) {
        error = at(d.text, d.text.size(),
                   "the file ends in the middle of a UTF-16 character: it is cut short; " + std::string(kSaveAsUtf8));
        return std::nullopt;
    }
    return d;
}

// The text of a file's bytes in UTF-8, or nullopt with the reason.
std::optional<Decoded> decode(std::string_view bytes, Error& error) {
    // UTF-16 marks are checked before anything else; the UTF-8 mark is handled below.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return fromUtf16(bytes, true, error);
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return fromUtf16(bytes, false, error);
    Decoded d;
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        d.byteOrderMark = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    // Checked before the UTF-8 test because both readers here would otherwise take a zero byte as
    // a character.
    if (const std::size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
        error = at(bytes, zero,
                   "a zero byte: this is not UTF-8 or Windows-1252 text (it may be UTF-16 without a byte order "
                   "mark); " + std::string(kSaveAsUtf8));
        return std::nullopt;
    }
    bool multibyte = false;
    // Fully well-formed bytes are kept unchanged, with encoding left as Utf8.
    const std::size_t bad = firstBadUtf8(bytes, multibyte);
    if (bad == std::string_view::npos) {
        d.text = std::string(bytes);
        return d;
    }
    // Text that is UTF-8 elsewhere, or says it is, is not read another way.
    if (d.byteOrderMark || multibyte || hasMultibyteUtf8(bytes.substr(bad + 1))) {
        // The error points at the first bad byte, located in the bytes after any byte order mark.
        error = at(bytes, bad,
                   "the file is not UTF-8 text here, although it is elsewhere: correct the character here, or " +
                       std::string(kSaveAsUtf8));
        return std::nullopt;
    }
    // Reached only when there is no mark and no well-formed multibyte character before or after
    // the first bad byte.
    d.encoding = Encoding::Windows1252;
    // Written back in UTF-8 with the mark, so that spreadsheets read it so.
    d.byteOrderMark = true;
    d.text.reserve(bytes.size() + bytes.size() / 8);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes below 0x80 and from 0xA0 up map to the same code point in Windows-1252; only 0x80
        // to 0x9F go through the table.
        appendUtf8(d.text, c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : c);
    }
    return d;
}

bool isBreak(char c) { return c == '\r' || c == '\n'; }

// The separator of the first record: the most frequent of comma, semicolon
// and tab outside quotes (comma on a tie or when there is none).
char detectDelimiter(std::string_view text) {
    // Leading breaks are skipped so that blank lines before the header, which read also skips, do
    // not end the count early. Text made only of breaks gives npos, and the result is ','.
    std::size_t i = text.find_first_not_of("\r\n");
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled quote toggles twice and changes nothing, and a break inside quotes does not
        // end the first record.
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (isBreak(c)) break;
            comma += c == ',';
            semicolon += c == ';';
            tab += c == '\t';
        }
    }
    // Comma wins any tie it is part of, and semicolon beats tab on a tie. For example, counts 1,
    // 2, 2 give ';', and 0, 0, 0 give ','.
    if (semicolon > comma && semicolon >= tab) return ';';
    if (tab > comma && tab > semicolon) return '\t';
    return ',';
}

std::string lower(std::string_view s) {
    std::string out(s);
    // Lowercases ASCII letters byte by byte; bytes of other characters pass through unchanged.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Spreadsheets sometimes pad header cells.
    const auto first = out.find_first_not_of(' ');
    // Only spaces are trimmed, so a cell of spaces alone becomes empty. Tabs are kept.
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

}  // namespace

std::string Error::text() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

std::string encodingName(Encoding encoding, bool byteOrderMark) {
    switch (encoding) {
        case Encoding::Utf8: return byteOrderMark ? "UTF-8 with a byte order mark" : "UTF-8";
        case Encoding::Utf16LE: return "UTF-16 (little endian)";
        case Encoding::Utf16BE: return "UTF-16 (big endian)";
        case Encoding::Windows1252: return "Windows-1252";
    }
    // Reached only for a value outside the enumerators.
    return "UTF-8";
}

std::string delimiterName(char delimiter) {
    switch (delimiter) {
        case ';': return "semicolon";
        case '\t': return "tab";
        // Any other character, including ',', is named "comma".
        default: return "comma";
    }
}

std::optional<Table> read(std::string_view bytes, Error& error) {
    const auto decoded = decode(bytes, error);
    if (!decoded) return std::nullopt;
    const std::string_view text = decoded->text;
    Table table;
    table.byteOrderMark = decoded->byteOrderMark;
    table.encoding = decoded->encoding;
    // The delimiter is chosen once, from the first record, and used for every row.
    const char delimiter = table.delimiter = detectDelimiter(text);
    const std::string separator = delimiterName(delimiter);
    const std::size_t n = text.size();
    std::size_t i = 0;
    bool haveHeader = false;
    // counted and line move forward together across records, so the whole text is scanned for
    // breaks only once.
    std::size_t counted = 0;  // line breaks before this offset are counted in `line`
    int line = 1;
    while (i < n) {
        // A line with nothing on it.
        if (isBreak(text[i])) {
            // A CRLF is skipped as one break, so it makes one empty line, not two.
            i += (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        // Kept so that the record's line can be found after its fields, which may span several
        // lines, have been read.
        const std::size_t recordStart = i;
        std::vector<std::string> record;
        for (;;) {
            std::string f;
            // A quote is special only as the first character of a field. Inside quotes, delimiters
            // and line breaks are kept as text.
            if (i < n && text[i] == '"') {
                const std::size_t open = i++;
                for (;;) {
                    if (i >= n) {
                        error = at(text, open,
                                   "a quoted field is not closed (its opening quote is here): add the closing quote");
                        return std::nullopt;
                    }
                    if (text[i] == '"') {
                        // A doubled quote inside a quoted field stands for one quote character.
                        if (i + 1 < n && text[i + 1] == '"') {
                            f += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    f += text[i++];
                }
                // After the closing quote only the delimiter, a break or the end of the text may
                // come. For example, "ab"c stops at c.
                if (i < n && text[i] != delimiter && !isBreak(text[i])) {
                    error = at(text, i,
                               "text after the closing quote of a field (a quote inside a quoted field is written "
                               "twice)");
                    return std::nullopt;
                }
            } else {
                // An unquoted field runs to the delimiter, a break or the end of the text, and is
                // not trimmed.
                while (i < n && text[i] != delimiter && !isBreak(text[i])) {
                    if (text[i] == '"') {
                        error = at(text, i,
                                   "a quote inside a field that does not start with a quote (put the field in quotes "
                                   "and write the quote twice)");
                        return std::nullopt;
                    }
                    f += text[i++];
                }
            }
            record.push_back(std::move(f));
            // A delimiter always starts another field, so "a," gives two fields, the second one
            // empty.
            if (i < n && text[i] == delimiter) {
                ++i;
                continue;
            }
            break;
        }
        // Lines are counted from the last record on, not from the start.
        for (; counted < recordStart; ++counted) {
            const char c = text[counted];
            // A CR counts only when no LF follows it, so a CRLF adds one line, at its LF.
            if (c == '\n' || (c == '\r' && !(counted + 1 < n && text[counted + 1] == '\n'))) ++line;
        }
        // The row's error position is column 1 of the line where the record starts.
        Error where;
        where.line = line;
        where.column = 1;
        // Consumes the break that ended the record; a CRLF counts as one.
        if (i < n) i += (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        // The first record that is not empty becomes the header. Its field count sets what every
        // row must have.
        if (!haveHeader) {
            table.header = std::move(record);
            haveHeader = true;
            continue;
        }
        // Every later row must have exactly as many fields as the header; there is no padding or
        // truncation.
        if (record.size() != table.header.size()) {
            error = where;
            error.message = "this row has " + std::to_string(record.size()) + " field" +
                            (record.size() == 1 ? "" : "s") + " but the header has " +
                            std::to_string(table.header.size()) + " (the fields are separated by " + separator +
                            "s, as in the header row; put a field that holds one in double quotes)";
            return std::nullopt;
        }
        table.rows.push_back(std::move(record));
        // Kept parallel to rows: entry k is the starting line of rows[k].
        table.rowLine.push_back(where.line);
    }
    // Only text that is empty or made only of line breaks gets here. The error points just after
    // its end.
    if (!haveHeader) {
        error = at(text, n, "the file is empty: a header row is needed (for a collection: name,sequence)");
        return std::nullopt;
    }
    return table;
}

std::string field(std::string_view text, char delimiter) {
    // The empty string is not quoted here; write adds quotes only for a record of one empty field.
    // Only the given delimiter forces quotes: field("a,b", ';') stays unquoted.
    const bool quote = text.find_first_of("\"\r\n") != std::string_view::npos ||
                       text.find(delimiter) != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        // Every quote is doubled inside the surrounding quotes.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string write(const Table& table) {
    std::string out;
    if (table.byteOrderMark) out += kByteOrderMark;
    // Captures the delimiter by value; each field goes through field() with that same delimiter.
    auto record = [&out, d = table.delimiter](const std::vector<std::string>& fields) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k) out += d;
            out += field(fields[k], d);
        }
        // A record of one empty field would read back as an empty line.
        if (fields.size() == 1 && fields[0].empty()) out += "\"\"";
        // Every record, the last one included, ends with CRLF.
        out += "\r\n";
    };
    record(table.header);
    for (const auto& row : table.rows) record(row);
    return out;
}

std::optional<CollectionColumns> collectionColumns(const Table& table, Error& error) {
    std::optional<std::size_t> name, sequence;
    // The character column at which header field k starts, as the header
    // is written.
    const auto columnOf = [&table](std::size_t k) {
        // Counts the characters of each earlier header cell as field() would write it, plus one
        // for each separator. For the header name,"a,b",name, column(2) = 1 + 4 + 1 + 5 + 1 = 12.
        int column = 1;
        for (std::size_t c = 0; c < k; ++c) {
            for (const char ch : field(table.header[c], table.delimiter))
                if (!isUtf8Continuation(static_cast<unsigned char>(ch))) ++column;
            ++column;  // the separator
        }
        return column;
    };
    for (std::size_t k = 0; k < table.header.size(); ++k) {
        // Cells match after lowercasing and trimming spaces, so " Name " is a name column.
        const std::string h = lower(table.header[k]);
        if (h != "name" && h != "sequence") continue;
        std::optional<std::size_t>& slot = h == "name" ? name : sequence;
        // A second match of the same kind fails at once, and the error points at that second
        // column.
        if (slot) {
            // Which of two would be the figures' is anybody's guess.
            error.line = 1;
            error.column = columnOf(k);
            error.message = "the header row has a second \"" + h + "\" column: rename or remove one of them";
            return std::nullopt;
        }
        slot = k;
    }
    // Any other columns are ignored; only these two positions are returned.
    if (name && sequence) return CollectionColumns{*name, *sequence};
    error.line = 1;
    error.column = 1;
    if (!name && !sequence)
        error.message = "the header row has no \"name\" and no \"sequence\" column";
    else
        error.message = std::string("the header row has no \"") + (name ? "sequence" : "name") + "\" column";
    error.message += ": the first line of a collection names its columns, one of them \"name\" and one "
                     "\"sequence\", separated by commas, semicolons or tabs";
    return std::nullopt;
}

}  // namespace cw::csv
