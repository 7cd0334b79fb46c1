// cradlewise-cli lookalikes: the counts' JSON, the first line of a part's
// output (--shard I/N), and the merge of the parts' outputs (--merge) into
// what one run without --shard prints.
//
// A part's output is one header line, then what a run without --shard
// prints in the same form, for the part's weaves only (its counts are the
// part's, its look-alikes in text order):
//   {"format": "cradlewise-lookalikes-part", "version": 1, "sequence": "...",
//    "part": I, "parts": N, "form": "object" | "jsonl" | "count-only"}
// The sequence is the input as read: its terms separated by single spaces,
// ?n at the unknown crossings. The merge reads each file twice (its counts
// first, then its look-alikes), a megabyte at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/lookalikes.h"
#include "tools/cli/cli_common.h"

namespace cw::cli {

// The output's three forms, as a part's header names them.
enum class LookalikeForm { Object, Jsonl, CountOnly };

// The counts as JSON members, without the braces: "unknown": k, "weaves":
// ..., "unknots": ..., "knotted": {...} (names in knotNameLess order),
// "undecided": ...
std::string lookalikeCountsJson(const LookalikeSummary& s);

// The sequence of `problem` as the header writes it.
std::string markedSequence(const LookalikeProblem& problem);

// The header line (with its line break) of part `index` of `parts`.
std::string partHeader(const LookalikeProblem& problem, std::uint64_t index, std::uint64_t parts, LookalikeForm form);

// Merges the parts' outputs in `files` (any order) into `output`, as one run
// without --shard of the same sequence and form prints. Nothing is written
// unless every file is a part of one run, each part once, and each ends as
// a complete output does; a file found damaged while its look-alikes are
// copied stops the merge there. Returns true when all was merged; false
// with `error` set (one line, no line break) when a file is refused, or
// with output.failed() when a write failed.
bool mergeLookalikeParts(const std::vector<std::string>& files, Output& output, std::string& error);

}  // namespace cw::cli
