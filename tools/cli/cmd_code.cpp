// cradlewise-cli code SEQUENCE...: the design and shape codes of each
// sequence, one JSON object a line; a sequence that Check Input refuses gets
// its message instead. Exit status 1 when any was refused or the output
// could not be written, 2 on a usage error.
#include <ostream>

#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"
#include "core/json_text.h"
#include "ui/figure_record.h"

namespace cw::cli {

int runCode(const Args& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> sequences;
    CLI::App app = makeCommand("code", "Prints the design and shape codes of each sequence, one JSON object a line.");
    app.add_option("sequences", sequences, "Sequences, each one argument (\"1 -2 3 -1 2 -3\")")
        ->type_name("SEQUENCE")
        ->required();
    if (const auto status = parseCommand(app, args, out, err)) return *status;
    out.flush();
    Output output;
    int status = kExitOk;
    for (const std::string& text : sequences) {
        const FigureRecord r = checkFigure(text);
        nlohmann::ordered_json line;
        line["sequence"] = text;
        if (r.accepted) {
            line["design"] = r.design;
            line["shape"] = r.shape;
        } else {
            line["check"] = r.check;
            status = kExitFailed;
        }
        if (!output.write(jsonText(line) + "\n")) break;
    }
    if (!output.flush()) return writeFailed("code", output.error(), err);
    return status;
}

}  // namespace cw::cli
