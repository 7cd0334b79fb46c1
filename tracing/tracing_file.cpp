#include "tracing/tracing_file.h"

#include "core/safe_file.h"
#include "core/utf8.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace cw::tracing {
namespace {

// A small JSON reader: enough for tracing files, strict about the grammar.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    const Json* member(std::string_view key) const {
        for (const auto& [k, v] : members)
            if (k == key) return &v;
        return nullptr;
    }
};

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    bool parse(Json& out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        if (pos_ != s_.size()) return fail("text after the end of the JSON value");
        return true;
    }
    const std::string& error() const { return error_; }

private:
    static constexpr int kMaxDepth = 64;

    bool fail(const std::string& what) {
        if (!error_.empty()) return false;
        size_t line = 1, column = 1;
        for (size_t k = 0; k < pos_ && k < s_.size(); ++k) {
            if (s_[k] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error_ = "bad JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        return false;
    }
    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return fail("unexpected character");
        pos_ += word.size();
        return true;
    }

    bool value(Json& out, int depth) {
        if (depth > kMaxDepth) return fail("nested too deeply");
        if (pos_ >= s_.size()) return fail("unexpected end of text");
        const char c = s_[pos_];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            out.type = Json::Type::String;
            return string(out.text);
        }
        if (c == 't') {
            out.type = Json::Type::Bool;
            out.boolean = true;
            return literal("true");
        }
        if (c == 'f') {
            out.type = Json::Type::Bool;
            return literal("false");
        }
        if (c == 'n') {
            out.type = Json::Type::Null;
            return literal("null");
        }
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        return fail("unexpected character");
    }

    bool object(Json& out, int depth) {
        out.type = Json::Type::Object;
        ++pos_;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a key in double quotes");
            std::string key;
            if (!string(key)) return false;
            if (out.member(key)) return fail("the key \"" + key + "\" is given twice");
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') return fail("expected ':'");
            ++pos_;
            skipSpace();
            Json v;
            if (!value(v, depth + 1)) return false;
            out.members.emplace_back(std::move(key), std::move(v));
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool array(Json& out, int depth) {
        out.type = Json::Type::Array;
        ++pos_;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            Json v;
            if (!value(v, depth + 1)) return false;
            out.items.push_back(std::move(v));
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool hex4(unsigned& v) {
        v = 0;
        for (int k = 0; k < 4; ++k, ++pos_) {
            if (pos_ >= s_.size()) return fail("unexpected end of text");
            const char c = s_[pos_];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else return fail("bad \\u escape");
        }
        return true;
    }

    static void putUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool string(std::string& out) {
        ++pos_;  // the opening quote
        for (;;) {
            if (pos_ >= s_.size()) return fail("a string is not closed");
            const char c = s_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control character in a string");
            if (c != '\\') {
                out += c;
                ++pos_;
                continue;
            }
            ++pos_;
            if (pos_ >= s_.size()) return fail("a string is not closed");
            const char e = s_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp)) return false;
                if (cp >= 0xD800 && cp < 0xDC00) {
                    unsigned low = 0;
                    if (s_.substr(pos_, 2) != "\\u") return fail("a lone surrogate in a \\u escape");
                    pos_ += 2;
                    if (!hex4(low)) return false;
                    if (low < 0xDC00 || low >= 0xE000) return fail("a lone surrogate in a \\u escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    return fail("a lone surrogate in a \\u escape");
                }
                putUtf8(out, cp);
                break;
            }
            default:
                --pos_;
                return fail("bad escape in a string");
            }
        }
    }

    bool number(Json& out) {
        const size_t start = pos_;
        auto digits = [&] {
            const size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            return pos_ > from;
        };
        if (s_[pos_] == '-') ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '0') ++pos_;
        else if (!digits()) return fail("bad number");
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digits()) return fail("bad number");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digits()) return fail("bad number");
        }
        out.type = Json::Type::Number;
        out.text = std::string(s_.substr(start, pos_ - start));
        // Beyond the doubles' range: infinite, refused by the geometry.
        out.number = readCoordinate(out.text).value_or(std::numeric_limits<double>::infinity());
        return true;
    }

    std::string_view s_;
    size_t pos_ = 0;
    std::string error_;
};

std::string formatNumber(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Whether `written` is one pair per point, each reading back as its point.
bool writtenMatches(const TracingFile& file) {
    if (file.written.size() != file.points.size()) return false;
    for (size_t k = 0; k < file.points.size(); ++k) {
        const std::optional<double> x = readCoordinate(file.written[k].x), y = readCoordinate(file.written[k].y);
        if (!x || !y || *x != file.points[k].x || *y != file.points[k].y) return false;
    }
    return true;
}

bool wholeNumber(const Json& v, int& out) {
    if (v.type != Json::Type::Number || !std::isfinite(v.number) || v.number != std::floor(v.number) ||
        std::abs(v.number) > 1e9)
        return false;
    out = static_cast<int>(v.number);
    return true;
}

}  // namespace

ReadResult parseTracing(std::string_view text) {
    ReadResult r;
    Json root;
    Reader reader(text);
    if (!reader.parse(root)) {
        r.error = reader.error();
        return r;
    }
    auto fail = [&](std::string what) {
        r.error = std::move(what);
        return r;
    };
    if (root.type != Json::Type::Object) return fail("the file is not a JSON object");
    const Json* format = root.member("format");
    if (!format || format->type != Json::Type::String || format->text != kTracingFormat)
        return fail(std::string("\"format\" is not \"") + kTracingFormat + "\"");
    const Json* version = root.member("version");
    int v = 0;
    if (!version || !wholeNumber(*version, v)) return fail("\"version\" is missing or not a whole number");
    if (v != kTracingVersion) return fail("version " + std::to_string(v) + " is not known (this program reads version 1)");
    if (const Json* image = root.member("image")) {
        if (image->type != Json::Type::String) return fail("\"image\" is not a string");
        if (!isUtf8(image->text)) return fail("\"image\" is not UTF-8 text");
        r.file.image = image->text;
    }
    const Json* points = root.member("points");
    if (!points || points->type != Json::Type::Array) return fail("\"points\" is missing or not an array");
    for (size_t k = 0; k < points->items.size(); ++k) {
        const Json& p = points->items[k];
        if (p.type != Json::Type::Array || p.items.size() != 2 || p.items[0].type != Json::Type::Number ||
            p.items[1].type != Json::Type::Number)
            return fail("point " + std::to_string(k) + " is not a pair of numbers [x, y]");
        r.file.points.push_back({p.items[0].number, p.items[1].number});
        r.file.written.push_back({p.items[0].text, p.items[1].text});
    }
    if (const Json* over = root.member("over")) {
        if (over->type != Json::Type::Array) return fail("\"over\" is not an array");
        for (size_t k = 0; k < over->items.size(); ++k) {
            const Json& e = over->items[k];
            OverEntry entry;
            if (e.type != Json::Type::Array || e.items.size() != 3 || !wholeNumber(e.items[0], entry.i) ||
                !wholeNumber(e.items[1], entry.j) || !wholeNumber(e.items[2], entry.top))
                return fail("over entry " + std::to_string(k) + " is not three whole numbers [i, j, k]");
            r.file.over.push_back(entry);
        }
    }
    r.ok = true;
    return r;
}

ReadResult readTracing(const std::string& path) {
    ReadResult r;
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        r.error = std::string("cannot read the file: ") + std::strerror(EISDIR);
        return r;
    }
    if (!in) {
        r.error = std::string("cannot read the file: ") + std::strerror(errno);
        return r;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        r.error = std::string("cannot read the file: ") + std::strerror(errno);
        return r;
    }
    return parseTracing(text.str());
}

std::string formatTracing(const TracingFile& file) {
    std::string s = "{\"format\": " + quote(kTracingFormat) + ", \"version\": " + std::to_string(kTracingVersion) + ",\n";
    if (!file.image.empty()) s += " \"image\": " + quote(file.image) + ",\n";
    s += " \"points\": [";
    const bool asWritten = !file.written.empty() && writtenMatches(file);
    for (size_t k = 0; k < file.points.size(); ++k) {
        if (k > 0) s += k % 8 == 0 ? ",\n  " : ", ";
        if (asWritten) s += "[" + file.written[k].x + ", " + file.written[k].y + "]";
        else s += "[" + formatNumber(file.points[k].x) + ", " + formatNumber(file.points[k].y) + "]";
    }
    s += "],\n \"over\": [";
    for (size_t k = 0; k < file.over.size(); ++k) {
        if (k > 0) s += k % 8 == 0 ? ",\n  " : ", ";
        const OverEntry& e = file.over[k];
        s += "[" + std::to_string(e.i) + ", " + std::to_string(e.j) + ", " + std::to_string(e.top) + "]";
    }
    s += "]}\n";
    return s;
}

bool writeTracing(const std::string& path, const TracingFile& file, std::string& error) {
    std::string reason;
    if (!saveFile(path, formatTracing(file), reason)) {
        error = "cannot write " + path + ": " + reason;
        return false;
    }
    return true;
}

Outcome traceFile(const TracingFile& file) {
    Outcome o;
    const Tracing t = !file.written.empty() && writtenMatches(file) ? traceWritten(file.written, file.over, true)
                                                                    : trace(file.points, file.over, true);
    if (!t.problems.empty()) {
        o.error = t.problems.front().reason;
        return o;
    }
    if (auto bad = checkOver(t, file.over)) {
        o.error = *bad;
        return o;
    }
    o.ok = true;
    o.sequence = t.sequence();
    return o;
}

}  // namespace cw::tracing
