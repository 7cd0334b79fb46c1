// Build-time generator of the table of nameable knots.
//
//   make_knot_table CENSUS.rga NAMES.tsv OUT.cpp
//
// Reads the knot census that Regina ships, keeps the knots listed in
// NAMES.tsv (census name <TAB> classical name, '#' starts a comment line),
// and writes a C++ source defining cw::topology::censusKnots() with each
// knot's classical name, census name, knot signature and the isomorphism
// signature of the canonical triangulation of its complement, its Jones
// polynomial (mirror-free) and its determinant. Fails when a
// listed knot is missing from the census.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <link/link.h>
#include <packet/packet.h>
#include <snappea/snappeatriangulation.h>
#include <triangulation/dim3.h>

#include "topology/census_keys.h"

namespace {

struct Row {
    std::string classical, census, signature, complement, jones;
    std::uint32_t determinant = 0;
};

// The census labels its knots "9nh_2 (DT: 9n_5)"; the DT name is the one
// the names file uses.
std::string censusName(const std::string& label) {
    const std::string key = "(DT: ";
    const auto at = label.find(key);
    if (at == std::string::npos) return {};
    const auto end = label.find(')', at);
    if (end == std::string::npos) return {};
    return label.substr(at + key.size(), end - at - key.size());
}

std::string canonicalComplement(const regina::Link& link) {
    try {
        regina::SnapPeaTriangulation snap(link);
        if (snap.isNull()) return {};
        return snap.canonise().isoSig();
    } catch (const std::exception&) {
        return {};  // no hyperbolic structure (torus knots)
    }
}

bool plainToken(const std::string& s) {
    for (char c : s)
        if (c == '"' || c == '\\' || c == ')' || c < ' ' || c > '~') return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_knot_table CENSUS.rga NAMES.tsv OUT.cpp\n";
        return 2;
    }
    std::map<std::string, std::string> classicalOf;
    {
        std::ifstream in(argv[2]);
        if (!in) {
            std::cerr << "make_knot_table: cannot read " << argv[2] << "\n";
            return 1;
        }
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string census, classical;
            if (!std::getline(fields, census, '\t') || !std::getline(fields, classical, '\t') || census.empty() ||
                classical.empty()) {
                std::cerr << "make_knot_table: bad line in " << argv[2] << ": " << line << "\n";
                return 1;
            }
            classicalOf[census] = classical;
        }
    }

    std::shared_ptr<regina::Packet> root;
    try {
        root = regina::open(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "make_knot_table: " << e.what() << "\n";
    }
    if (!root) {
        std::cerr << "make_knot_table: cannot read the census " << argv[1] << "\n";
        return 1;
    }

    std::vector<Row> rows;
    std::set<std::string> found;
    for (auto& packet : *root) {
        auto link = std::dynamic_pointer_cast<regina::PacketOf<regina::Link>>(packet.shared_from_this());
        if (!link) continue;
        const std::string census = censusName(packet.label());
        const auto it = classicalOf.find(census);
        if (it == classicalOf.end()) continue;
        Row row{it->second, census, link->knotSig(), canonicalComplement(*link),
                cw::topology::mirrorFreeJones(link->jones()), cw::topology::foldedDeterminant(*link)};
        if (row.determinant >= cw::topology::kCensusDeterminantPrime) {
            std::cerr << "make_knot_table: no determinant for " << census << "\n";
            return 1;
        }
        for (const std::string* s : {&row.classical, &row.census, &row.signature, &row.complement, &row.jones}) {
            if (!plainToken(*s)) {
                std::cerr << "make_knot_table: unexpected character in data of " << census << "\n";
                return 1;
            }
        }
        found.insert(census);
        rows.push_back(std::move(row));
    }
    for (const auto& [census, classical] : classicalOf) {
        if (!found.count(census)) {
            std::cerr << "make_knot_table: " << census << " (" << classical << ") is not in the census\n";
            return 1;
        }
    }

    std::ostringstream out;
    out << "// Generated at build time by make_knot_table from " << argv[1] << " and\n// " << argv[2]
        << ". Do not edit.\n"
        << "#include \"topology/naming.h\"\n\nnamespace cw::topology {\n\nnamespace {\n"
        << "const CensusKnot kKnots[] = {\n";
    for (const Row& r : rows)
        out << "    {\"" << r.classical << "\", \"" << r.census << "\", R\"(" << r.signature << ")\", R\"("
            << r.complement << ")\", R\"(" << r.jones << ")\", " << r.determinant << "u},\n";
    out << "};\n}  // namespace\n\nstd::span<const CensusKnot> censusKnots() { return kKnots; }\n\n"
        << "}  // namespace cw::topology\n";

    const std::string tmp = std::string(argv[3]) + ".tmp";
    {
        std::ofstream file(tmp, std::ios::trunc);
        file << out.str();
        if (!file) {
            std::cerr << "make_knot_table: cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[3]) != 0) {
        std::cerr << "make_knot_table: cannot write " << argv[3] << "\n";
        return 1;
    }
    std::cout << "make_knot_table: " << rows.size() << " knots\n";
    return 0;
}
