// cradlewise-cli analyse: one figure's outcome and record; see
// analyse_record.h.
#include "tools/cli/analyse_record.h"

#include "core/csv.h"
#include "tools/cli/cli_common.h"
#include "tools/cli/json_escape.h"
#include "ui/figure_record.h"

#ifdef CRADLEWISE_CLI_TOPOLOGY
#include "topology/decide.h"
#include "topology/handedness.h"
#endif

namespace cw::cli {

namespace {

#ifdef CRADLEWISE_CLI_TOPOLOGY
std::string verdictWord(topology::Verdict::Kind kind) {
    switch (kind) {
        case topology::Verdict::Unknot: return "unknot";
        case topology::Verdict::Knotted: return "knotted";
        case topology::Verdict::NotPlanar: return "not planar";
        default: return "undecided";
    }
}
#endif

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

Outcome analyseOne(const std::string& input, std::chrono::milliseconds budget) {
    const FigureRecord r = analyseFigure(input);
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
    switch (topology::planarity(r.terms).kind) {
        case topology::Planarity::NotPlanar: o.verdict = "not planar"; return o;
        case topology::Planarity::Unknown: o.verdict = "undecided"; return o;
        case topology::Planarity::Planar: break;
    }
    if (r.unravels) {
        // The moves themselves prove it.
        o.verdict = "unknot";
        return o;
    }
    const topology::Verdict v = topology::decide(r.remainingTerms, budget);
    o.verdict = verdictWord(v.kind);
    if (v.kind == topology::Verdict::Knotted) o.knot = v.name;
#else
    (void)budget;
    o.verdict = "undecided";
#endif
    return o;
}

std::string RecordMaker::header() const {
    if (!csv_) return {};
    std::vector<std::string> header = {"file", "line", "name", "input", "check", "sequence", "unravels",
                                       "remaining", "message", "verdict", "knot", "design", "shape"};
    header.insert(header.end(), in_.extraColumns.begin(), in_.extraColumns.end());
    return csvRecord(header);
}

std::string RecordMaker::record(std::size_t index, const Outcome& o) const {
    const Figure& f = in_.figures[index];
    if (csv_) {
        std::vector<std::string> fields = {f.file, std::to_string(f.line), f.name.value_or(""), f.input, o.check};
        if (o.accepted) {
            for (const std::string& s : {o.sequence, std::string(o.unravels ? "true" : "false"), o.remaining, o.message,
                                         o.verdict, o.knot, o.design, o.shape})
                fields.push_back(s);
        } else {
            fields.resize(fields.size() + 8);
        }
        for (std::size_t c = 0; c < in_.extraColumns.size(); ++c) {
            const auto it = f.extra.find(c);
            fields.push_back(it == f.extra.end() ? std::string() : it->second);
        }
        return csvRecord(fields);
    }
    std::string s = "{\"file\": " + jsonString(f.file) + ", \"line\": " + std::to_string(f.line) +
                    ", \"name\": " + (f.name ? jsonString(*f.name) : "null") + ", \"input\": " + jsonString(f.input) +
                    ", \"check\": " + jsonString(o.check);
    if (o.accepted) {
        s += ", \"sequence\": " + jsonString(o.sequence) + ", \"unravels\": " + (o.unravels ? "true" : "false") +
             ", \"remaining\": " + jsonString(o.remaining) + ", \"message\": " + jsonString(o.message) +
             ", \"verdict\": " + jsonString(o.verdict) + ", \"knot\": " + (o.knot.empty() ? "null" : jsonString(o.knot)) +
             ", \"design\": " + jsonString(o.design) + ", \"shape\": " + jsonString(o.shape) + "}\n";
    } else {
        s += ", \"sequence\": null, \"unravels\": null, \"remaining\": null, \"message\": null, \"verdict\": null, "
             "\"knot\": null, \"design\": null, \"shape\": null}\n";
    }
    return s;
}

}  // namespace cw::cli
