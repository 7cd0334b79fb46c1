#include "core/csv.h"

#include <algorithm>
#include <cctype>

namespace cw::csv {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Line and column of a byte offset (lines end at CRLF, LF or CR; columns
// count characters).
Error at(std::string_view text, std::size_t offset, std::string message) {
    Error e;
    e.line = 1;
    e.column = 1;
    e.message = std::move(message);
    const std::size_t from = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    for (std::size_t i = from; i < offset && i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n' && i + 1 < offset) ++i;
            ++e.line;
            e.column = 1;
        } else if (c == '\n') {
            ++e.line;
            e.column = 1;
        } else if (!isContinuation(static_cast<unsigned char>(c))) {
            ++e.column;
        }
    }
    return e;
}

// Offset of the first byte that does not belong to well-formed UTF-8, or
// npos.
std::size_t firstBadUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        unsigned int cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        if (i + len > s.size()) return i;
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if (!isContinuation(d)) return i;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return std::string_view::npos;
}

bool isBreak(char c) { return c == '\r' || c == '\n'; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Spreadsheets sometimes pad header cells.
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

}  // namespace

std::string Error::text() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

std::optional<Table> read(std::string_view text, Error& error) {
    Table table;
    std::size_t i = 0;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        table.byteOrderMark = true;
        i = kByteOrderMark.size();
    }
    if (const std::size_t bad = firstBadUtf8(text); bad != std::string_view::npos) {
        error = at(text, bad, "the file is not UTF-8 text");
        return std::nullopt;
    }
    const std::size_t n = text.size();
    bool haveHeader = false;
    std::size_t counted = i;  // line breaks before this offset are counted in `line`
    int line = 1;
    while (i < n) {
        // A line with nothing on it.
        if (isBreak(text[i])) {
            i += (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        const std::size_t recordStart = i;
        std::vector<std::string> record;
        for (;;) {
            std::string f;
            if (i < n && text[i] == '"') {
                const std::size_t open = i++;
                for (;;) {
                    if (i >= n) {
                        error = at(text, open, "a quoted field is not closed (its opening quote is here)");
                        return std::nullopt;
                    }
                    if (text[i] == '"') {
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
                if (i < n && text[i] != ',' && !isBreak(text[i])) {
                    error = at(text, i, "text after the closing quote of a field (a quote inside a quoted field is written twice)");
                    return std::nullopt;
                }
            } else {
                while (i < n && text[i] != ',' && !isBreak(text[i])) {
                    if (text[i] == '"') {
                        error = at(text, i, "a quote inside a field that does not start with a quote (put the field in quotes and write the quote twice)");
                        return std::nullopt;
                    }
                    f += text[i++];
                }
            }
            record.push_back(std::move(f));
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        // Lines are counted from the last record on, not from the start.
        for (; counted < recordStart; ++counted) {
            const char c = text[counted];
            if (c == '\n' || (c == '\r' && !(counted + 1 < n && text[counted + 1] == '\n'))) ++line;
        }
        Error where;
        where.line = line;
        where.column = 1;
        if (i < n) i += (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        if (!haveHeader) {
            table.header = std::move(record);
            haveHeader = true;
            continue;
        }
        if (record.size() != table.header.size()) {
            error = where;
            error.message = "this row has " + std::to_string(record.size()) + " field" + (record.size() == 1 ? "" : "s") +
                            " but the header has " + std::to_string(table.header.size());
            return std::nullopt;
        }
        table.rows.push_back(std::move(record));
        table.rowLine.push_back(where.line);
    }
    if (!haveHeader) {
        error = at(text, n, "the file is empty: a header row is needed");
        return std::nullopt;
    }
    return table;
}

std::string field(std::string_view text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string write(const Table& table) {
    std::string out;
    if (table.byteOrderMark) out += kByteOrderMark;
    auto record = [&out](const std::vector<std::string>& fields) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k) out += ',';
            out += field(fields[k]);
        }
        // A record of one empty field would read back as an empty line.
        if (fields.size() == 1 && fields[0].empty()) out += "\"\"";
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
        int column = 1;
        for (std::size_t c = 0; c < k; ++c) {
            for (const char ch : field(table.header[c]))
                if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++column;
            ++column;  // the comma
        }
        return column;
    };
    for (std::size_t k = 0; k < table.header.size(); ++k) {
        const std::string h = lower(table.header[k]);
        if (h != "name" && h != "sequence") continue;
        std::optional<std::size_t>& slot = h == "name" ? name : sequence;
        if (slot) {
            // Which of two would be the figures' is anybody's guess.
            error.line = 1;
            error.column = columnOf(k);
            error.message = "the header row has a second \"" + h + "\" column: rename or remove one of them";
            return std::nullopt;
        }
        slot = k;
    }
    if (name && sequence) return CollectionColumns{*name, *sequence};
    error.line = 1;
    error.column = 1;
    if (!name && !sequence)
        error.message = "the header row has no \"name\" and no \"sequence\" column";
    else
        error.message = std::string("the header row has no \"") + (name ? "sequence" : "name") + "\" column";
    return std::nullopt;
}

}  // namespace cw::csv
