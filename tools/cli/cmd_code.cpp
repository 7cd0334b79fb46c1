// cradlewise-cli code SEQUENCE...: the design and shape codes of each
// sequence, one JSON object a line; a sequence that Check Input refuses gets
// its message instead. Exit status 1 when any was refused, 2 without
// arguments.
#include <ostream>

#include "tools/cli/commands.h"
#include "tools/cli/json_escape.h"
#include "ui/figure_record.h"

namespace cw::cli {

int runCode(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "usage: cradlewise-cli code SEQUENCE...\n";
        return 2;
    }
    int status = 0;
    for (const std::string& text : args) {
        const FigureRecord r = checkFigure(text);
        out << "{\"sequence\": " << jsonString(text);
        if (r.accepted) {
            out << ", \"design\": " << jsonString(r.design) << ", \"shape\": " << jsonString(r.shape) << "}\n";
        } else {
            out << ", \"check\": " << jsonString(r.check) << "}\n";
            status = 1;
        }
    }
    out.flush();
    return status;
}

}  // namespace cw::cli
