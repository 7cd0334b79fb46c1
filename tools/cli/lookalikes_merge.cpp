// cradlewise-cli lookalikes: the counts' JSON, the parts' header line and
// the merge of the parts' outputs (see lookalikes_merge.h).
#include "tools/cli/lookalikes_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "core/json_text.h"
#include "core/lookalike_shard.h"

namespace cw::cli {

namespace {

// The header's "format" value; readPart refuses any file whose first line lacks exactly this
// string.
constexpr const char* kFormat = "cradlewise-lookalikes-part";
// readPart compares the header's "version" to this value, and any other value gets the message
// that names the other version.
constexpr int kVersion = 1;
// The most bytes read to find a header or the counts.
constexpr std::size_t kLineLimit = std::size_t{1} << 20;
// copyBody reads and writes at most this many bytes at a time, so its memory stays the same
// however large a part is.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// In the single-object form, what separates the counts from the look-alikes' list; the body starts
// right after it, and the merge writes it after its own counts.
constexpr std::string_view kListStart = ", \"lookalikes\": [";
// The bytes a single-object part must end with; the body stops just before them.
constexpr std::string_view kListEnd = "]}\n";

// The words written into a header by partHeader and matched by readPart; the empty string is
// reached only for a value outside the three cases.
const char* formWord(LookalikeForm form) {
    switch (form) {
        case LookalikeForm::Object: return "object";
        case LookalikeForm::Jsonl: return "jsonl";
        case LookalikeForm::CountOnly: return "count-only";
    }
    return "";
}

// How a refusal names a form.
const char* formShown(LookalikeForm form) {
    switch (form) {
        case LookalikeForm::Object: return "the single object";
        case LookalikeForm::Jsonl: return "--jsonl";
        case LookalikeForm::CountOnly: return "--count-only";
    }
    return "";
}

// One part's file as the first reading found it.
struct Part {
    std::string path;
    std::string sequence;
    // readPart keeps only headers with parts above zero and index below parts.
    std::uint64_t index = 0, parts = 0;
    LookalikeForm form = LookalikeForm::Object;
    LookalikeSummary counts;
    // Byte offsets, half-open [bodyBegin, bodyEnd); for --count-only both are equal, so copyBody
    // copies nothing.
    std::uint64_t bodyBegin = 0, bodyEnd = 0;  // the look-alikes' bytes
};

// A file opened for reading at given places.
class ReadFile {
public:
    // A failed open may still leave a descriptor (fstat failing after open), which is closed here.
    ~ReadFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool open(const std::string& path, std::string& error) {
        // O_CLOEXEC keeps the descriptor from passing to a program started by exec.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        // A directory can be opened read-only, so it is refused here with the message strerror
        // gives for EISDIR.
        if (S_ISDIR(st.st_mode)) {
            error = "cannot read " + path + ": " + std::strerror(EISDIR);
            return false;
        }
        // Pipes and other non-regular files are refused because the merge opens each part a second
        // time and reads it at fixed offsets.
        if (!S_ISREG(st.st_mode)) {
            error = "cannot read " + path + ": not a regular file (a part is read twice)";
            return false;
        }
        path_ = path;
        // The size is taken once; copyBody treats any later short read as the file having changed.
        size_ = static_cast<std::uint64_t>(st.st_size);
        return true;
    }
    std::uint64_t size() const { return size_; }
    // Reads [at, at + count) into `out`, short only at the end of the file.
    bool read(std::uint64_t at, std::size_t count, std::string& out, std::string& error) {
        // The buffer is sized first and shrunk to what was read; EINTR retries, and a zero return
        // (end of file) stops early without error.
        out.resize(count);
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(fd_, out.data() + got, count - got, static_cast<off_t>(at + got));
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                error = "cannot read " + path_ + ": " + std::strerror(errno);
                return false;
            }
        }
        out.resize(got);
        return true;
    }

private:
    int fd_ = -1;
    std::string path_;
    std::uint64_t size_ = 0;
};

// The counts of one output line `{...}`; nothing when it is not that.
std::optional<LookalikeSummary> readCounts(std::string_view text) {
    // Parsing without exceptions: bad JSON gives a discarded value, which is not an object and so
    // yields nothing.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    // Exactly five members, the four counts and "knotted"; any extra or missing key refuses the
    // line.
    if (!j.is_object() || j.size() != 5) return std::nullopt;
    auto count = [&](const char* key) -> std::optional<std::uint64_t> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number_unsigned()) return std::nullopt;
        return it->get<std::uint64_t>();
    };
    const auto unknown = count("unknown"), weaves = count("weaves"), unknots = count("unknots"),
               undecided = count("undecided");
    const auto knotted = j.find("knotted");
    if (!unknown || !weaves || !unknots || !undecided || knotted == j.end() || !knotted->is_object()) return std::nullopt;
    // Bounds "unknown" before it is narrowed to int and used as a shift count in readPart.
    if (*unknown > static_cast<std::uint64_t>(kMaxShardedUnknownCrossings)) return std::nullopt;
    LookalikeSummary s;
    s.unknown = static_cast<int>(*unknown);
    s.weaves = *weaves;
    s.unknots = *unknots;
    s.undecided = *undecided;
    std::uint64_t knots = 0;
    for (const auto& [name, n] : knotted->items()) {
        // Each knot's count must be a positive unsigned number, so a name is never listed with
        // zero.
        if (!n.is_number_unsigned() || n.get<std::uint64_t>() == 0) return std::nullopt;
        s.knotted[name] = n.get<std::uint64_t>();
        knots += n.get<std::uint64_t>();
    }
    // Every weave must be an unknot, undecided or one of the knots: weaves 8 passes with unknots
    // 3, undecided 1 and knotted {"3_1": 4}.
    if (s.unknots + s.undecided + knots != s.weaves) return std::nullopt;
    return s;
}

// Reads the header and the counts of the part in `path`.
bool readPart(const std::string& path, Part& part, std::string& error) {
    ReadFile file;
    if (!file.open(path, error)) return false;
    part.path = path;
    const std::string notPart = path + " is not the output of lookalikes --shard";
    std::string head;
    // A header line that does not end within the first kLineLimit bytes is refused as not a part.
    if (!file.read(0, kLineLimit, head, error)) return false;
    const auto eol = head.find('\n');
    if (eol == std::string::npos) {
        error = notPart;
        return false;
    }
    const nlohmann::json h = nlohmann::json::parse(std::string_view(head).substr(0, eol), nullptr, false);
    if (!h.is_object() || h.value("format", std::string()) != kFormat) {
        error = notPart;
        return false;
    }
    // Any value other than 1, a non-number included, gets the version message rather than the
    // generic one.
    if (!h.contains("version") || h["version"] != kVersion) {
        error = path + " is a part in another version of the format (this program reads version 1)";
        return false;
    }
    const auto seq = h.find("sequence"), index = h.find("part"), parts = h.find("parts"), form = h.find("form");
    if (seq == h.end() || !seq->is_string() || index == h.end() || !index->is_number_unsigned() || parts == h.end() ||
        !parts->is_number_unsigned() || form == h.end() || !form->is_string() || parts->get<std::uint64_t>() == 0 ||
        index->get<std::uint64_t>() >= parts->get<std::uint64_t>()) {
        error = notPart;
        return false;
    }
    part.sequence = seq->get<std::string>();
    part.index = index->get<std::uint64_t>();
    part.parts = parts->get<std::uint64_t>();
    const std::string formText = form->get<std::string>();
    if (formText == formWord(LookalikeForm::Object)) {
        part.form = LookalikeForm::Object;
    } else if (formText == formWord(LookalikeForm::Jsonl)) {
        part.form = LookalikeForm::Jsonl;
    } else if (formText == formWord(LookalikeForm::CountOnly)) {
        part.form = LookalikeForm::CountOnly;
    } else {
        error = notPart;
        return false;
    }

    // The one message for every way the bytes after the header fail to match the layout of the
    // part's form.
    const std::string cut = path + " is cut short or damaged: it does not end as a whole output does";
    const std::uint64_t after = eol + 1;
    std::string text;
    std::optional<LookalikeSummary> counts;
    // Nothing after the header line: no counts, so the file is cut short.
    if (file.size() <= after) {
        error = cut;
        return false;
    }
    if (part.form == LookalikeForm::CountOnly) {
        if (!file.read(after, kLineLimit, text, error)) return false;
        // The rest must be one line ending in a line break that reaches the end of the file, all
        // within kLineLimit bytes.
        if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1 || after + text.size() != file.size()) {
            error = cut;
            return false;
        }
        counts = readCounts(std::string_view(text).substr(0, text.size() - 1));
        part.bodyBegin = part.bodyEnd = after;
    } else if (part.form == LookalikeForm::Object) {
        // The counts must come before kListStart within the first kLineLimit bytes after the
        // header.
        if (!file.read(after, kLineLimit, text, error)) return false;
        const auto list = text.find(kListStart);
        std::string end;
        if (!file.read(file.size() - kListEnd.size(), kListEnd.size(), end, error)) return false;
        // The last condition stops the list's start from lying beyond the final "]}" bytes.
        if (list == std::string::npos || end != kListEnd || after + list + kListStart.size() > file.size() - kListEnd.size()) {
            error = cut;
            return false;
        }
        // The text up to kListStart is the counts object without its closing brace, as in
        // {"unknown": 2, ..., "undecided": 0, so "}" completes it.
        counts = readCounts(text.substr(0, list) + "}");
        part.bodyBegin = after + list + kListStart.size();
        part.bodyEnd = file.size() - kListEnd.size();
    } else {
        // The counts are the last line.
        const std::uint64_t from = std::max<std::uint64_t>(after, file.size() > kLineLimit ? file.size() - kLineLimit : 0);
        if (!file.read(from, static_cast<std::size_t>(file.size() - from), text, error)) return false;
        if (text.empty() || text.back() != '\n') {
            error = cut;
            return false;
        }
        // Searching from the second-last byte skips the final line break and finds the one ending
        // the line before the counts.
        const auto before = text.rfind('\n', text.size() - 2);
        // No earlier line break is fine only when the window starts right after the header, when
        // the counts are the only line; otherwise the counts line is longer than the window.
        if (before == std::string::npos && from != after) {
            error = cut;
            return false;
        }
        const std::size_t start = before == std::string::npos ? 0 : before + 1;
        counts = readCounts(std::string_view(text).substr(start, text.size() - 1 - start));
        part.bodyBegin = after;
        // The look-alikes' lines end where the counts line starts.
        part.bodyEnd = from + start;
    }
    if (!counts) {
        error = cut;
        return false;
    }
    part.counts = *counts;
    // The part's weave count must equal the size of the range partRange gives for this index among
    // 2^unknown weaves.
    const auto [first, end] = partRange(std::uint64_t{1} << part.counts.unknown, part.index, part.parts);
    if (part.counts.weaves != end - first) {
        error = path + " is damaged: its counts are not those of part " + std::to_string(part.index) + "/" +
                std::to_string(part.parts);
        return false;
    }
    return true;
}

// Copies the look-alikes of `part` to `output`, checking that there are as
// many as its counts say (each holds two '"' in the single object, one line
// in --jsonl).
bool copyBody(const Part& part, Output& output, std::string& error) {
    ReadFile file;
    if (!file.open(part.path, error)) return false;
    const char mark = part.form == LookalikeForm::Jsonl ? '\n' : '"';
    // Two quote marks per look-alike in the single object, one line break per look-alike in
    // --jsonl: 5 unknots in the object form want 10 quotes.
    const std::uint64_t wanted = part.form == LookalikeForm::Jsonl ? part.counts.unknots : 2 * part.counts.unknots;
    std::uint64_t seen = 0;
    std::string piece;
    for (std::uint64_t at = part.bodyBegin; at < part.bodyEnd;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, part.bodyEnd - at));
        if (!file.read(at, n, piece, error)) return false;
        // The file was shorter than readPart measured, so it shrank between the two readings.
        if (piece.size() != n) {
            error = part.path + " changed while it was merged";
            return false;
        }
        seen += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), mark));
        // A failed write returns false without setting `error`; the caller learns of it from
        // output.failed().
        if (!output.write(piece)) return false;
        at += n;
    }
    // The count is checked only after the whole body was written, so a damaged part has already
    // been partly copied when this refuses it.
    if (seen != wanted) {
        error = part.path + " is damaged: it does not list the " + std::to_string(part.counts.unknots) +
                " look-alikes its counts say; the merged output is incomplete";
        return false;
    }
    return true;
}

}  // namespace

// Names are sorted with knotNameLess, so the text does not depend on the map's order.
std::string lookalikeCountsJson(const LookalikeSummary& s) {
    std::vector<std::string> names;
    for (const auto& [name, count] : s.knotted) names.push_back(name);
    std::sort(names.begin(), names.end(), knotNameLess);
    std::string text = "\"unknown\": " + std::to_string(s.unknown) + ", \"weaves\": " + std::to_string(s.weaves) +
                       ", \"unknots\": " + std::to_string(s.unknots) + ", \"knotted\": {";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + jsonString(names[i]) + ": " + std::to_string(s.knotted.at(names[i]));
    text += "}, \"undecided\": " + std::to_string(s.undecided);
    return text;
}

// Terms whose label is among the unknown crossings are written as ?label without sign, others with
// their sign: terms 1 -2 3 with 2 unknown give "1 ?2 3". binary_search requires unknown() to be
// sorted.
std::string markedSequence(const LookalikeProblem& problem) {
    std::string out;
    for (const int t : problem.terms()) {
        const int label = std::abs(t);
        const bool unknown = std::binary_search(problem.unknown().begin(), problem.unknown().end(), label);
        if (!out.empty()) out += ' ';
        out += unknown ? "?" + std::to_string(label) : std::to_string(t);
    }
    return out;
}

// The fields and their order here are those readPart checks.
std::string partHeader(const LookalikeProblem& problem, std::uint64_t index, std::uint64_t parts, LookalikeForm form) {
    return std::string("{\"format\": \"") + kFormat + "\", \"version\": " + std::to_string(kVersion) +
           ", \"sequence\": " + jsonString(markedSequence(problem)) + ", \"part\": " + std::to_string(index) +
           ", \"parts\": " + std::to_string(parts) + ", \"form\": \"" + formWord(form) + "\"}\n";
}

bool mergeLookalikeParts(const std::vector<std::string>& files, Output& output, std::string& error) {
    // First every header and every part's counts: nothing is written before
    // all of them are known to belong together.
    std::vector<Part> parts;
    // Part index to position in `parts`; being ordered, it later yields the parts in index order
    // whatever order the files came in.
    std::map<std::uint64_t, std::size_t> byIndex;
    for (const std::string& path : files) {
        Part part;
        if (!readPart(path, part, error)) return false;
        // The first file read is the one all others are compared with.
        if (!parts.empty()) {
            const Part& one = parts.front();
            if (part.sequence != one.sequence) {
                error = path + " is a part of another sequence than " + one.path + " (\"" + part.sequence +
                        "\", not \"" + one.sequence + "\")";
                return false;
            }
            if (part.form != one.form) {
                error = path + " holds " + formShown(part.form) + ", " + one.path + " " + formShown(one.form) +
                        ": parts of one form only";
                return false;
            }
            if (part.parts != one.parts) {
                error = path + " is a part of " + std::to_string(part.parts) + ", " + one.path + " of " +
                        std::to_string(one.parts);
                return false;
            }
        }
        // A second file with an index already seen is refused, naming both files.
        const auto [at, fresh] = byIndex.try_emplace(part.index, parts.size());
        if (!fresh) {
            error = "part " + std::to_string(part.index) + "/" + std::to_string(part.parts) + " is given twice: " +
                    parts[at->second].path + " and " + path;
            return false;
        }
        parts.push_back(std::move(part));
    }
    const std::uint64_t total = parts.front().parts;
    // The indices are distinct and all below total, so finding each index means every part is
    // present.
    for (std::uint64_t i = 0; i < total; ++i) {
        if (byIndex.count(i) == 0) {
            error = "part " + std::to_string(i) + "/" + std::to_string(total) + " is missing";
            // With distinct indices in range, total minus the files given is how many are missing:
            // 5 parts with 2 given names one missing part "(and 2 more)".
            if (total - parts.size() > 1)
                error += " (and " + std::to_string(total - parts.size() - 1) + " more)";
            return false;
        }
    }

    LookalikeSummary sum;
    sum.unknown = parts.front().counts.unknown;
    for (const Part& p : parts) {
        sum.weaves += p.counts.weaves;
        sum.unknots += p.counts.unknots;
        sum.undecided += p.counts.undecided;
        // Counts of the same knot in several parts are added into one entry.
        for (const auto& [name, n] : p.counts.knotted) sum.knotted[name] += n;
    }

    const LookalikeForm form = parts.front().form;
    const std::string counts = lookalikeCountsJson(sum);
    // --count-only output is the summed counts alone, as one line.
    if (form == LookalikeForm::CountOnly) return output.write("{" + counts + "}\n");
    if (form == LookalikeForm::Object && !output.write("{" + counts + std::string(kListStart))) return false;
    bool listed = false;
    for (const auto& [index, at] : byIndex) {
        const Part& p = parts[at];
        // Parts without look-alikes are skipped so that no ", " stands before or between empty
        // lists.
        if (p.counts.unknots == 0) continue;
        if (form == LookalikeForm::Object && listed && !output.write(", ")) return false;
        listed = true;
        if (!copyBody(p, output, error)) return false;
    }
    if (form == LookalikeForm::Object) return output.write(kListEnd);
    // In --jsonl the summed counts line comes last, after every part's lines.
    return output.write("{" + counts + "}\n");
}

}  // namespace cw::cli
