// cradlewise-cli analyse: what is found about one figure (Check Input,
// Analyse Sequence and the verdict) and its record, a JSON line or a CSV
// row.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cli/analyse_input.h"

namespace cw::cli {

struct Outcome {
    bool accepted = false;
    std::string check;
    std::string sequence;
    bool unravels = false;
    std::string remaining;
    std::string message;
    std::string verdict;
    std::string knot;  // empty: null
    std::string design;
    std::string shape;
};

// Puts `input` through Check Input and Analyse Sequence as the window does
// and decides the figure: first whether a plane figure has the sequence as
// given (what the moves leave of one that none has proves nothing), then,
// when the moves unravel it, an unknot; otherwise the verdict on what they
// leave, within `budget` of that verdict's own work.
Outcome analyseOne(std::string_view input, std::chrono::milliseconds budget);

// Makes the records of one run: JSON Lines, or CSV rows with the inputs'
// extra columns after the fixed ones. Text that is not well-formed UTF-8 is
// written with U+FFFD in place of each bad byte, in both forms.
class RecordMaker {
public:
    RecordMaker(const Inputs& in, bool csv) : in_(in), csv_(csv) {}
    // The CSV header line; empty for JSON.
    std::string header() const;
    // The record of figure `index`.
    std::string record(std::size_t index, const Outcome& o) const;

private:
    const Inputs& in_;
    bool csv_;
};

}  // namespace cw::cli
