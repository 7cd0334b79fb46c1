// The verdict line of a build without the verdict: it stays empty, no helper
// is ever started, and Suggest gets no proof of unknots.
#include "ui/verdict_line.h"

#include <QLineEdit>

#include "core/figure_state.h"

namespace cw {

struct VerdictLine::Service {};

const QString VerdictLine::kStoredPrefix = QStringLiteral("Stored figure (not the one in Input): ");

bool VerdictLine::built() { return false; }

VerdictLine::VerdictLine(QLineEdit& line, const FigureState& state, QObject* parent)
    : QObject(parent), line_(line), state_(state) {}

VerdictLine::~VerdictLine() = default;

void VerdictLine::setEnabled(bool) { line_.clear(); }

bool VerdictLine::available() const { return false; }

void VerdictLine::setHelper(const std::string& path) { helper_ = path; }

void VerdictLine::follow(bool analysed, const std::vector<int>& before) {
    unravelled_ = analysed && !before.empty() && state_.CSlen == 0;
}

bool VerdictLine::notPlanar() const { return false; }

VerdictLine::UnknotProof VerdictLine::unknotProof() const { return {}; }

QString VerdictLine::text(const topology::Verdict&) const { return {}; }

void VerdictLine::show(std::uint64_t, const topology::Verdict&) {}

void VerdictLine::display(const QString&, bool) {}

void VerdictLine::write(const QString&) {}

void VerdictLine::setInputMatches(bool matches) { inputMatches_ = matches; }

std::vector<int> VerdictLine::terms() const { return {}; }

}  // namespace cw
