// cradlewise-cli analyse: reading the figures; see analyse_input.h.
#include "tools/cli/analyse_input.h"

#include <algorithm>
#include <string_view>

#include "core/csv.h"
#include "tools/cli/cli_common.h"

namespace cw::cli {

namespace {

bool endsWithCsv(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".csv";
}

void readPlain(const std::string& file, const std::string& text, Inputs& inputs) {
    inputs.figures.reserve(inputs.figures.size() +
                           static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view l(text.data() + pos, end - pos);
        pos = end + 1;
        ++line;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (l[0] == '#') continue;
        Figure f;
        f.file = file;
        f.line = line;
        if (const auto tab = l.find('\t'); tab != std::string_view::npos) {
            f.name = std::string(l.substr(0, tab));
            f.input = std::string(l.substr(tab + 1));
        } else {
            f.input = std::string(l);
        }
        inputs.figures.push_back(std::move(f));
    }
}

bool readCollection(const std::string& file, const std::string& text, Inputs& inputs, std::string& message) {
    csv::Error error;
    const auto table = csv::read(text, error);
    std::optional<csv::CollectionColumns> cols;
    if (table) cols = csv::collectionColumns(*table, error);
    if (!table || !cols) {
        message = file + ": " + error.text();
        return false;
    }
    // Extra columns joined by name (the k-th column of a name with the k-th
    // of that name elsewhere).
    std::vector<std::optional<std::size_t>> slot(table->header.size());
    std::map<std::string, int> seen;
    for (std::size_t c = 0; c < table->header.size(); ++c) {
        if (c == cols->name || c == cols->sequence) continue;
        const std::string& h = table->header[c];
        int nth = seen[h]++;
        std::size_t found = inputs.extraColumns.size();
        for (std::size_t u = 0; u < inputs.extraColumns.size(); ++u)
            if (inputs.extraColumns[u] == h && nth-- == 0) {
                found = u;
                break;
            }
        if (found == inputs.extraColumns.size()) inputs.extraColumns.push_back(h);
        slot[c] = found;
    }
    for (std::size_t r = 0; r < table->rows.size(); ++r) {
        const auto& row = table->rows[r];
        Figure f;
        f.file = file;
        f.line = table->rowLine[r];
        f.name = row[cols->name];
        f.input = row[cols->sequence];
        for (std::size_t c = 0; c < row.size(); ++c)
            if (slot[c]) f.extra[*slot[c]] = row[c];
        inputs.figures.push_back(std::move(f));
    }
    return true;
}

}  // namespace

bool readInputs(const std::vector<std::string>& files, Inputs& inputs, std::string& error) {
    for (const std::string& file : files) {
        std::string text;
        if (!readInputFile(file, text, error)) return false;
        if (file != "-" && endsWithCsv(file)) {
            if (!readCollection(file, text, inputs, error)) return false;
        } else {
            readPlain(file, text, inputs);
        }
    }
    return true;
}

std::uint32_t inputsCheck(const Inputs& in) {
    std::uint32_t h = 2166136261u;
    const auto mix = [&h](std::string_view text) {
        for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        h = (h ^ 0xffu) * 16777619u;
    };
    for (const Figure& f : in.figures) {
        mix(f.file);
        mix(std::to_string(f.line));
        mix(f.name ? *f.name : std::string("\x01"));
        mix(f.input);
        for (const auto& [column, value] : f.extra) {
            mix(std::to_string(column));
            mix(value);
        }
    }
    return h;
}

}  // namespace cw::cli
