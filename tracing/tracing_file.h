// The tracing file: UTF-8 JSON with the string's points in travel order and
// the known weaves of its crossings.
//
//   {"format": "cradlewise-tracing", "version": 1,
//    "image": "photo.jpg",          optional, relative to the file
//    "points": [[x, y], ...],       the loop closes from the last point to the first
//    "over": [[i, j, k], ...]}      segments i < j cross with segment k on top
//
// Standard library only.
#pragma once

#include "tracing/geometry.h"

#include <string>
#include <string_view>
#include <vector>

namespace cw::tracing {

inline constexpr const char* kTracingFormat = "cradlewise-tracing";
inline constexpr int kTracingVersion = 1;

struct TracingFile {
    std::string image;  // empty: none
    std::vector<Vec> points;
    std::vector<OverEntry> over;
    // The points' coordinates as the file writes them, when read from a file:
    // what is traced and written back while each still reads as its point.
    std::vector<WrittenPoint> written = {};
};

struct ReadResult {
    bool ok = false;
    std::string error;  // one line, when !ok
    TracingFile file;
};

// Parses the text of a tracing file; checks its form only (not the geometry).
// Leaves the points as the nearest doubles and, in `written`, as written.
ReadResult parseTracing(std::string_view text);
// Reads and parses a file; a file that cannot be read is an error.
ReadResult readTracing(const std::string& path);

// The text of a tracing file: the coordinates as `written` says where it
// still matches the points, else in the shortest form that reads back the same.
std::string formatTracing(const TracingFile& file);
// Writes the file; false with `error` set when it cannot.
bool writeTracing(const std::string& path, const TracingFile& file, std::string& error);

struct Outcome {
    bool ok = false;
    std::string sequence;  // when ok
    std::string error;     // the first problem, one line, when !ok
};

// Traces the file's points and weaves: the sequence, or the first problem
// (fewer than three points, a place that is not a proper crossing, an entry
// of "over" that names no crossing). The coordinates are the decimals of
// `written` when it matches the points, else those of the points' doubles.
Outcome traceFile(const TracingFile& file);

}  // namespace cw::tracing
