// The tracing file: read through nlohmann-json's SAX parser into a small
// tree that keeps each number as written, and written back; see
// tracing_file.h.
#include "tracing/tracing_file.h"

#include "core/json_text.h"
#include "core/safe_file.h"
#include "core/utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_set>

namespace cw::tracing {
namespace {

// A parsed JSON value. Numbers keep their text as written; strings say
// whether they were well-formed UTF-8 in the file.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    bool utf8 = true;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    const Json* member(std::string_view key) const {
        for (const auto& [k, v] : members)
            if (k == key) return &v;
        return nullptr;
    }
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the string token that starts at `from` (its opening quote):
// past its closing quote, or the end of `text`.
std::size_t stringEnd(std::string_view text, std::size_t from) {
    std::size_t p = from + 1;
    while (p < text.size() && text[p] != '"') p += text[p] == '\\' ? 2 : 1;
    return std::min(p + 1, text.size());
}

// The longest JSON number at `from`, as far as the grammar goes; `complete`
// says whether a JSON reader ends the number token there, rather than
// reading on into a broken fraction or exponent ("1.", "1e+", a lone "-").
std::size_t numberEnd(std::string_view text, std::size_t from, bool& complete) {
    std::size_t p = from;
    const auto digits = [&] {
        const std::size_t first = p;
        while (p < text.size() && isDigit(text[p])) ++p;
        return p > first;
    };
    const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    if (at(p) == '-') ++p;
    if (at(p) == '0') {
        ++p;
    } else if (!digits()) {
        complete = false;
        return p;
    }
    bool fraction = false;
    if (at(p) == '.' && isDigit(at(p + 1))) {
        ++p;
        digits();
        fraction = true;
    }
    if (at(p) == 'e' || at(p) == 'E') {
        std::size_t q = p + 1;
        if (at(q) == '+' || at(q) == '-') ++q;
        if (!isDigit(at(q))) {
            complete = false;
            return p;
        }
        p = q;
        digits();
        complete = true;
        return p;
    }
    complete = fraction || at(p) != '.';
    return p;
}

// Builds the tree from nlohmann's events, strict about what nlohmann lets
// through (keys given twice, nesting deeper than kMaxDepth), and names the
// first problem of a file at its place: "bad JSON at line L, column C: WHAT",
// the column counted in bytes.
//
// nlohmann tells no event's place, so the builder follows the text with a
// cursor of its own: each event moves it past the token nlohmann has just
// read (which nlohmann has checked, so finding its end needs no checks). On
// a parse error the builder names the problem by what was expected where
// the cursor stands, and takes the place inside a string or a number from
// nlohmann.
class TreeBuilder : public nlohmann::json::json_sax_t {
public:
    // `text` is the file's text, `start` where its JSON begins (after a
    // byte order mark); nlohmann reads `text.substr(start)` behind one
    // space (kLead).
    TreeBuilder(std::string_view text, std::size_t start) : text_(text), start_(start), cursor_(start) {}

    static constexpr std::size_t kLead = 1;

    bool null() override { return scalar(Json{}, literalEnd(4)); }
    bool boolean(bool value) override {
        Json v;
        v.type = Json::Type::Bool;
        v.boolean = value;
        return scalar(std::move(v), literalEnd(value ? 4 : 5));
    }
    bool number_integer(number_integer_t) override { return number(); }
    bool number_unsigned(number_unsigned_t) override { return number(); }
    bool number_float(number_float_t, const string_t&) override { return number(); }
    bool string(string_t& value) override {
        const std::size_t from = tokenStart();
        Json v;
        v.type = Json::Type::String;
        v.text = std::move(value);
        const std::size_t end = stringEnd(text_, from);
        v.utf8 = isUtf8(text_.substr(from, end - from));
        return scalar(std::move(v), end);
    }
    bool binary(binary_t&) override { return false; }  // not made by the JSON reader

    bool start_object(std::size_t) override { return open(Json::Type::Object); }
    bool start_array(std::size_t) override { return open(Json::Type::Array); }
    bool key(string_t& value) override {
        const std::size_t from = tokenStart();
        cursor_ = stringEnd(text_, from);
        Frame& f = frames_.back();
        if (!f.keys.insert(value).second) return fail(cursor_, "the key \"" + value + "\" is given twice");
        f.key = std::move(value);
        f.expect = Expect::Colon;
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        diagnose(position, ex.what());
        return false;
    }

    // After nlohmann's parse: true with the tree when the text is one JSON
    // value and blanks, else false with error().
    bool finish(bool parsed) {
        if (!parsed) {
            if (error_.empty()) fail(cursor_, "unexpected end of text");
            return false;
        }
        // nlohmann ends the text at a zero byte; this reader does not.
        const std::size_t p = skipSpace(cursor_);
        if (p != text_.size()) return fail(p, "text after the end of the JSON value");
        return true;
    }
    Json& root() { return root_; }
    const std::string& error() const { return error_; }

private:
    static constexpr std::size_t kMaxDepth = 64;

    // What may come next in an open container.
    enum class Expect {
        First,  // after '[' or '{': an item (a key), or the end
        Colon,  // after a key: ':'
        Next,   // after an item: ',' or the end
    };
    struct Frame {
        Json value;
        Expect expect = Expect::First;
        std::string key;                      // of the member being read
        std::unordered_set<std::string> keys;  // the object's keys so far
    };

    bool fail(std::size_t at, const std::string& what) {
        if (!error_.empty()) return false;
        std::size_t line = 1, column = 1;
        for (std::size_t k = 0; k < at && k < text_.size(); ++k) {
            if (text_[k] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error_ = "bad JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        return false;
    }

    std::size_t skipSpace(std::size_t p) const {
        while (p < text_.size() && isSpace(text_[p])) ++p;
        return p;
    }
    // Where the token of the event being handled starts: past the blanks and
    // the one ',' or ':' nlohmann has read since the last token.
    std::size_t tokenStart() const {
        std::size_t p = cursor_;
        while (p < text_.size() && (isSpace(text_[p]) || text_[p] == ',' || text_[p] == ':')) ++p;
        return p;
    }
    std::size_t literalEnd(std::size_t length) const { return tokenStart() + length; }
    bool deepEnough(std::size_t at) {
        if (frames_.size() > kMaxDepth) return fail(at, "nested too deeply");
        return true;
    }
    bool number() {
        const std::size_t from = tokenStart();
        bool complete = true;
        const std::size_t end = numberEnd(text_, from, complete);
        Json v;
        v.type = Json::Type::Number;
        v.text = std::string(text_.substr(from, end - from));
        // Beyond the doubles' range: infinite, refused by the geometry.
        v.number = readCoordinate(v.text).value_or(std::numeric_limits<double>::infinity());
        return scalar(std::move(v), end);
    }
    bool scalar(Json value, std::size_t end) {
        if (!deepEnough(tokenStart())) return false;
        cursor_ = end;
        return place(std::move(value));
    }
    bool open(Json::Type type) {
        const std::size_t from = tokenStart();
        if (!deepEnough(from)) return false;
        cursor_ = from + 1;
        Frame f;
        f.value.type = type;
        frames_.push_back(std::move(f));
        return true;
    }
    bool close() {
        cursor_ = tokenStart() + 1;
        Json value = std::move(frames_.back().value);
        frames_.pop_back();
        return place(std::move(value));
    }
    // Puts a finished value in its container, or makes it the root.
    bool place(Json value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            done_ = true;
            return true;
        }
        Frame& f = frames_.back();
        if (f.value.type == Json::Type::Object) f.value.members.emplace_back(std::move(f.key), std::move(value));
        else f.value.items.push_back(std::move(value));
        f.expect = Expect::Next;
        return true;
    }

    // Names the problem nlohmann found (`what`, after `position` characters
    // of its input) by what was expected at the cursor.
    void diagnose(std::size_t position, std::string_view what) {
        // The last character nlohmann read, as an offset in text_ (the end
        // of the text when it read past it).
        const std::size_t read = position > kLead ? position - kLead - 1 : 0;
        const std::size_t last = std::min(start_ + read, text_.size());
        // nlohmann's own words, without the text it quotes after them.
        what = what.substr(0, what.find("; last read:"));
        const std::size_t p = skipSpace(cursor_);
        const char c = p < text_.size() ? text_[p] : '\0';
        const bool atEnd = p == text_.size();
        if (frames_.empty()) {
            if (done_) fail(p, "text after the end of the JSON value");
            else valueProblem(p, last, what);
            return;
        }
        const Frame& f = frames_.back();
        const bool object = f.value.type == Json::Type::Object;
        switch (f.expect) {
            case Expect::First:
                if (object) keyProblem(p, last, what);
                else valueProblem(p, last, what);
                return;
            case Expect::Colon:
                if (!atEnd && c == ':') valueProblem(skipSpace(p + 1), last, what);
                else fail(p, "expected ':'");
                return;
            case Expect::Next:
                if (!atEnd && c == ',') {
                    if (object) keyProblem(skipSpace(p + 1), last, what);
                    else valueProblem(skipSpace(p + 1), last, what);
                } else {
                    fail(p, object ? "expected ',' or '}'" : "expected ',' or ']'");
                }
                return;
        }
    }
    void keyProblem(std::size_t p, std::size_t last, std::string_view what) {
        if (p < text_.size() && text_[p] == '"') stringProblem(last, what);
        else fail(p, "expected a key in double quotes");
    }
    void valueProblem(std::size_t p, std::size_t last, std::string_view what) {
        if (frames_.size() > kMaxDepth) fail(p, "nested too deeply");
        else if (p == text_.size()) fail(p, "unexpected end of text");
        else if (text_[p] == '"') stringProblem(last, what);
        else if (text_[p] == '-' || isDigit(text_[p])) fail(last, "bad number");
        else fail(p, "unexpected character");
    }
    // A string nlohmann refused; `last` is the character it stopped at.
    void stringProblem(std::size_t last, std::string_view what) {
        const bool atEnd = last == text_.size();
        if (what.find("surrogate") != std::string_view::npos)
            fail(escapeEnd(last), "a lone surrogate in a \\u escape");
        else if (what.find("control character") != std::string_view::npos)
            fail(last, "a control character in a string");
        else if (what.find("hex digits") != std::string_view::npos)
            fail(last, atEnd ? "unexpected end of text" : "bad \\u escape");
        else if (what.find("after backslash") != std::string_view::npos)
            fail(last, atEnd ? "a string is not closed" : "bad escape in a string");
        else
            fail(last, "a string is not closed");
    }
    // The end of the last complete \uXXXX escape that ends at most one
    // character after `last`: where a surrogate was found alone.
    std::size_t escapeEnd(std::size_t last) const {
        const auto isHex = [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
        for (std::size_t end = std::min(last + 1, text_.size()); end >= 6; --end) {
            const std::string_view e = text_.substr(end - 6, 6);
            if (e[0] == '\\' && e[1] == 'u' && isHex(e[2]) && isHex(e[3]) && isHex(e[4]) && isHex(e[5])) return end;
        }
        return last;
    }
    std::string_view text_;
    std::size_t start_;   // where the JSON begins in text_
    std::size_t cursor_;  // the end of the last token an event was about
    std::vector<Frame> frames_;
    Json root_;
    bool done_ = false;
    std::string error_;
};

// Parses `text` (a UTF-8 byte order mark at its start skipped); false with
// `error` on the first problem.
bool parseJson(std::string_view text, Json& out, std::string& error) {
    const std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    // What nlohmann reads: the text behind a blank (so that it does not skip
    // a second byte order mark), with two kinds of token it refuses and this
    // reader takes put in a form it takes, each as long as before so that
    // its places stay those of the text:
    //  - a string that is not UTF-8 (only "image" must be, and says so):
    //    each bad byte goes as DEL, a character a string may hold;
    //  - a number beyond the doubles' range (infinite here, refused by the
    //    geometry): it goes as 0 (or -0) and blanks. The tree takes every
    //    number from the text itself.
    std::string input(TreeBuilder::kLead, ' ');
    input.reserve(TreeBuilder::kLead + text.size() - start);
    bool inString = false;
    for (std::size_t i = start; i < text.size();) {
        const char c = text[i];
        if (!inString && (c == '-' || isDigit(c))) {
            bool complete = true;
            const std::size_t end = std::max(numberEnd(text, i, complete), i + 1);
            const std::string_view number = text.substr(i, end - i);
            double value = 0;
            const auto read = std::from_chars(number.data(), number.data() + number.size(), value);
            if (complete && read.ec == std::errc::result_out_of_range) {
                // "-0" for a negative one, so that it does not join a number
                // just before it ("1-2e400" is two numbers).
                const std::string_view zero = c == '-' ? "-0" : "0";
                input += zero;
                input.append(number.size() - zero.size(), ' ');
            } else {
                input.append(number);
            }
            i = end;
            continue;
        }
        if (c == '"') {
            inString = !inString;
        } else if (inString && c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            input.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        const std::size_t len = utf8SequenceLength(text.substr(i));
        if (len == 0) {
            input += '\x7F';
            ++i;
        } else {
            input.append(text.substr(i, len));
            i += len;
        }
    }
    TreeBuilder builder(text, start);
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(input, &builder, nlohmann::json::input_format_t::json, true, false);
    } catch (const nlohmann::json::exception& e) {
        error = std::string("bad JSON: ") + e.what();
        return false;
    }
    if (!builder.finish(parsed)) {
        error = builder.error();
        return false;
    }
    out = std::move(builder.root());
    return true;
}

std::string formatNumber(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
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
    if (!parseJson(text, root, r.error)) return r;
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
        if (!image->utf8) return fail("\"image\" is not UTF-8 text");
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
    std::string s = "{\"format\": " + jsonString(kTracingFormat) + ", \"version\": " + std::to_string(kTracingVersion) + ",\n";
    if (!file.image.empty()) s += " \"image\": " + jsonString(file.image) + ",\n";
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
