// The look-alikes tests' inputs: a sample's sequence with chosen crossings
// written unknown, and the (2, n) torus knot's drawing with all but one.
#pragma once

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace cw {

// `sequence` (terms separated by spaces) with every term whose crossing is
// in `labels` written ?n (n its crossing, at both places); the other terms
// as they are. Terms are separated by single spaces.
inline std::string marked(std::string_view sequence, const std::set<int>& labels) {
    std::string out, s(sequence);
    char* p = s.data();
    char* end = nullptr;
    for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
        const int t = static_cast<int>(v);
        if (!out.empty()) out += ' ';
        out += labels.count(std::abs(t)) ? "?" + std::to_string(std::abs(t)) : std::to_string(t);
        p = end;
    }
    return out;
}

// The (2, n) torus knot's drawing (n odd) with crossings 2..n unknown:
// n - 1 unknowns, 2^(n-1) weaves.
inline std::string torusMarked(int n) {
    std::string first = "1", second = "-1";
    for (int i = 2; i <= n; ++i) {
        first += " ?" + std::to_string(i);
        second += " ?" + std::to_string(i);
    }
    return first + " " + second;
}

}  // namespace cw
