// The look-alikes tests' inputs: a sample's sequence with chosen crossings
// written unknown.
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

}  // namespace cw
