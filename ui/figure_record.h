// One figure through Check Input and Analyse Sequence, as one record: the
// values checkInput and analyse answer, with the texts the window would show
// for them. No Qt; used by the command line and the Collection window.
#pragma once

#include <string>
#include <vector>

namespace cw {

struct FigureRecord {
    std::string input;           // the text as given
    bool accepted = false;       // Check Input stored a sequence
    std::string check;           // "ok", or Check Input's message
    // The rest is filled only when accepted.
    std::string sequence;        // SeqMemo after Check Input
    int crossings = 0;           // terms / 2
    std::vector<int> terms;      // the checked terms
    bool unravels = false;       // no term left after Analyse Sequence
    std::string remaining;       // SeqMemo after Analyse Sequence ("" when it unravels)
    std::vector<int> remainingTerms;
    std::string message;         // the message line after Analyse Sequence
    std::string design;          // codes of the checked sequence
    std::string shape;
};

// Never throws for any text.
FigureRecord analyseFigure(const std::string& input);

// Check Input alone: accepted, check, sequence, crossings, terms and the
// codes (the analysis fields stay empty).
FigureRecord checkFigure(const std::string& input);

}  // namespace cw
