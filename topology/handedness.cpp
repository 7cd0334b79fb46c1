// Infers the handedness of each crossing from the classical Gauss code.
#include "topology/handedness.h"

#include <link/link.h>

#include <cstdlib>
#include <map>

namespace cw::topology {

Handedness crossingHandedness(const std::vector<int>& terms) {
    Handedness out;
    if (terms.empty()) return out;
    // The code is read with the labels 1..n in order of first occurrence:
    // the user's (and the moves') numbers need not run 1..n.
    std::map<int, int> number;
    std::vector<int> code;
    for (int t : terms) {
        const int k = number.emplace(std::abs(t), static_cast<int>(number.size()) + 1).first->second;
        code.push_back(t > 0 ? k : -k);
    }
    regina::Link link;
    try {
        link = regina::Link::fromGauss(code.begin(), code.end());
    } catch (const std::exception& e) {
        out.error = std::string("the sequence is not a valid crossing code: ") + e.what();
        return out;
    }
    if (link.countComponents() != 1 || link.size() * 2 != terms.size()) {
        out.error = "the sequence does not describe a single closed string";
        return out;
    }
    // Follow the string alongside the sequence, trying each starting point,
    // so that nothing is assumed about how Regina numbers or starts it.
    const size_t m = terms.size();
    std::vector<const regina::Crossing*> at;
    std::vector<int> upper;
    regina::StrandRef s = link.component(0);
    for (size_t i = 0; i < m; ++i) {
        if (!s.crossing()) break;
        at.push_back(s.crossing());
        upper.push_back(s.strand());
        s = s.next();
    }
    std::map<int, int> signOfLabel;
    bool found = false;
    for (size_t r = 0; r < at.size() && at.size() == m && !found; ++r) {
        std::map<int, const regina::Crossing*> crossingOf;
        bool match = true;
        for (size_t i = 0; i < m && match; ++i) {
            const size_t k = (i + r) % m;
            const int label = std::abs(terms[i]);
            match = (upper[k] == 1) == (terms[i] > 0);
            auto [it, fresh] = crossingOf.emplace(label, at[k]);
            if (!fresh && it->second != at[k]) match = false;
        }
        if (match) {
            found = true;
            for (auto& [label, c] : crossingOf) signOfLabel[label] = c->sign();
        }
    }
    if (!found) {
        out.error = "the sequence could not be followed";
        return out;
    }
    for (int t : terms) {
        if (t > 0) {
            out.labels.push_back(t);
            out.sign.push_back(signOfLabel[t]);
        }
    }
    return out;
}

}  // namespace cw::topology
