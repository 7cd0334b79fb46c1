// cradlewise-cli analyse: one figure's outcome and record; see
// analyse_record.h.
#include "tools/cli/analyse_record.h"

#include "core/csv.h"
#include "tools/cli/cli_common.h"
#include "core/json_text.h"
#include "ui/figure_record.h"

#ifdef CRADLEWISE_CLI_TOPOLOGY
#include "topology/decide.h"
#include "topology/figure_verdict.h"
#endif

namespace cw::cli {

namespace {

std::string csvRecord(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k) line += ',';
        line += csv::field(validUtf8(fields[k]));
    }
    line += "\r\n";
    return line;
}

}  // namespace

// Only `check` is copied for every input; the other fields are filled only for an accepted one, so
// a refused input keeps the Outcome defaults (empty strings, unravels false, empty verdict and
// knot).
Outcome analyseOne(std::string_view input, std::chrono::milliseconds budget) {
    const FigureRecord r = analyseFigure(std::string(input));
    Outcome o;
    o.accepted = r.accepted;
    o.check = r.check;
    if (!r.accepted) return o;
    o.sequence = r.sequence;
    o.unravels = r.unravels;
    o.remaining = r.remaining;
    o.message = r.message;
    o.design = r.design;
    o.shape = r.shape;
#ifdef CRADLEWISE_CLI_TOPOLOGY
    // The lambda captures `budget` by value, so each call to topology::decide that figureVerdict
    // makes gets the same per-verdict limit.
    const topology::FigureVerdict v =
        topology::figureVerdict(r.terms, r.unravels, r.remainingTerms,
                                [budget](const std::vector<int>& terms) { return topology::decide(terms, budget); });
    o.verdict = v.verdict;
    o.knot = v.knot;
#else
    (void)budget;
    // Without the topology library, every accepted figure gets the verdict "undecided" and an
    // empty knot, which record() turns into null.
    o.verdict = "undecided";
#endif
    return o;
}

// Gives the thirteen fixed names in the order record() fills its fields, then the inputs' extra
// column names; for JSON it gives an empty string.
std::string RecordMaker::header() const {
    if (!csv_) return {};
    std::vector<std::string> header = {"file", "line", "name", "input", "check", "sequence", "unravels",
                                       "remaining", "message", "verdict", "knot", "design", "shape"};
    header.insert(header.end(), in_.extraColumns.begin(), in_.extraColumns.end());
    return csvRecord(header);
}

// A CSV row always has the five identifying fields, then eight outcome fields, then one field per
// extra column, so every row lines up with header().
std::string RecordMaker::record(std::size_t index, const Outcome& o) const {
    const Figure& f = in_.figures[index];
    if (csv_) {
        std::vector<std::string> fields = {std::string(f.file), std::to_string(f.line),
                                           std::string(f.name.value_or(std::string_view())), std::string(f.input),
                                           o.check};
        if (o.accepted) {
            for (const std::string& s : {o.sequence, std::string(o.unravels ? "true" : "false"), o.remaining, o.message,
                                         o.verdict, o.knot, o.design, o.shape})
                fields.push_back(s);
        } else {
            // A refused figure gets eight empty fields for sequence through shape, so its extra
            // columns still fall under their own headers.
            fields.resize(fields.size() + 8);
        }
        for (std::size_t c = 0; c < in_.extraColumns.size(); ++c) {
            // Extra values are keyed by column index; a figure with no value for column c gets an
            // empty field.
            const auto it = f.extra.find(c);
            fields.push_back(it == f.extra.end() ? std::string() : std::string(it->second));
        }
        return csvRecord(fields);
    }
    // ordered_json keeps keys in insertion order, so every JSON line lists its keys in the same
    // order as the CSV header, without the extra columns.
    nlohmann::ordered_json r;
    r["file"] = std::string(f.file);
    r["line"] = f.line;
    r["name"] = f.name ? nlohmann::ordered_json(std::string(*f.name)) : nlohmann::ordered_json();
    r["input"] = std::string(f.input);
    r["check"] = o.check;
    // For a refused sequence, null from "sequence" on.
    const auto ifAccepted = [&o](const auto& value) {
        return o.accepted ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
    };
    r["sequence"] = ifAccepted(o.sequence);
    r["unravels"] = ifAccepted(o.unravels);
    r["remaining"] = ifAccepted(o.remaining);
    r["message"] = ifAccepted(o.message);
    r["verdict"] = ifAccepted(o.verdict);
    // Knot is null both for a refused figure and for an accepted one whose knot is empty.
    r["knot"] = o.knot.empty() ? nlohmann::ordered_json() : ifAccepted(o.knot);
    r["design"] = ifAccepted(o.design);
    r["shape"] = ifAccepted(o.shape);
    return jsonText(r) + "\n";
}

}  // namespace cw::cli
