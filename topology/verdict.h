// The topological verdict on a figure: whether its sequence describes an
// unknot, a knotted string, or no figure that can be drawn in the plane,
// how that was decided, and (for a knotted figure) which knot it is.
//
// This header and its library hold no knot theory: they are shared by the
// verdict engine (decide.h), the helper process that runs it and the client
// that starts the helper, so that the window never links the engine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw::topology {

struct Verdict {
    enum Kind { Unknot, Knotted, NotPlanar, Undecided };

    Kind kind = Undecided;
    // How it was decided (or why not), in plain words, e.g. "knot group is
    // infinite cyclic". Never contains a tab or a line break.
    std::string method;
    // Crossings of the diagram after simplification; -1 when no diagram was
    // built (the sequence was refused or not planar, or the helper failed).
    int crossingsLeft = -1;
    // For a knotted figure that is a prime knot of at most 10 crossings,
    // identified with certainty: its classical name without chirality, such
    // as "3_1". Empty otherwise.
    std::string name;
};

// The verdict's token in the helper's wire format below, one word each:
// "unknot", "knotted", "not-planar", "undecided". A protocol token, never
// shown to users: they read verdictWord() of figure_verdict.h ("not planar").
std::string_view kindWord(Verdict::Kind kind);
// The kind whose kindWord() is `word`; nullopt for any other text.
std::optional<Verdict::Kind> kindFromWord(std::string_view word);

// The helper's one-line wire format, tab-separated, ending in '\n':
//   KIND <TAB> CROSSINGS_LEFT <TAB> NAME <TAB> METHOD
// KIND is a kindWord(), CROSSINGS_LEFT a decimal integer (-1 for none),
// NAME possibly empty. Tabs and line breaks inside the texts are written as
// spaces.
std::string toLine(const Verdict& v);
// Reads one line in that format (with or without its '\n'); nullopt when the
// line is not in that format.
std::optional<Verdict> fromLine(std::string_view line);

// A convenient Undecided verdict with the given reason.
Verdict undecided(std::string reason);

// The familiar name of a few small knots ("trefoil" for 3_1), empty for the
// others.
std::string_view commonName(std::string_view classical);

// One line for the window's verdict display, e.g.
//   "Knotted: trefoil (3_1). No sequence of moves can unravel it; only a
//    weave change can help."
//   "Unknot: these moves did not finish it, but it can be unravelled."
// `movesUnravelled` says whether the analysis already unravelled the figure
// (then an unknot needs no advice).
std::string describe(const Verdict& v, bool movesUnravelled = false);

}  // namespace cw::topology
