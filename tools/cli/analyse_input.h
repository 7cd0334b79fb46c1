// cradlewise-cli analyse: the figures read from the input files, plain text
// (one sequence a line, or NAME<TAB>SEQUENCE) or collections (.csv).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cw::cli {

// One figure as read.
struct Figure {
    std::string file;
    int line = 0;
    std::optional<std::string> name;
    std::string input;
    // Values of the extra columns, by their index in the union of all
    // inputs' extra columns (absent: empty).
    std::map<std::size_t, std::string> extra;
};

struct Inputs {
    std::vector<Figure> figures;
    std::vector<std::string> extraColumns;
};

// Reads every file in turn ("-": standard input, always plain text; a name
// ending in .csv: a collection). False, with `error` set to one line naming
// the file and the reason, on the first that cannot be read.
bool readInputs(const std::vector<std::string>& files, Inputs& inputs, std::string& error);

// A check of what was read (FNV-1a over every figure's file, line, name,
// input and extra fields), for a worker to know it read what the parent read.
std::uint32_t inputsCheck(const Inputs& in);

}  // namespace cw::cli
