// cradlewise-cli trace FILE: the sequence of a traced figure, read from its
// tracing file ("-": standard input), as one line: `n` over, `-n` under, `?n`
// not known.
#include <ostream>

#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"
#include "tracing/tracing_file.h"

namespace cw::cli {

int runTrace(const Args& args, std::ostream& out, std::ostream& err) {
    std::string path;
    CLI::App app = makeCommand("trace", "Prints the sequence of a traced figure from its tracing file.");
    app.add_option("file", path, "The tracing file; - is standard input")->type_name("FILE|-")->required();
    if (const auto status = parseCommand(app, args, out, err)) return *status;
    std::string text, error;
    if (!readInputFile(path, text, error)) {
        err << "cradlewise-cli trace: " << error << "\n";
        return kExitUsage;
    }
    const std::string shown = path == "-" ? std::string("standard input") : path;
    const tracing::ReadResult read = tracing::parseTracing(text);
    if (!read.ok) {
        err << "cradlewise-cli trace: " << shown << ": " << read.error << "\n";
        return kExitFailed;
    }
    const tracing::Outcome o = tracing::traceFile(read.file);
    if (!o.ok) {
        err << "cradlewise-cli trace: " << shown << ": " << o.error << "\n";
        return kExitFailed;
    }
    out.flush();
    Output output;
    if (!output.write(o.sequence + "\n") || !output.flush()) return writeFailed("trace", output.error(), err);
    return kExitOk;
}

}  // namespace cw::cli
