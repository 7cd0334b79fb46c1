// The Collection window's verdicts in a build without the verdict: the moves'
// own proof, else undecided; see collection_verdicts.h.
#include "ui/collection_verdicts.h"

namespace cw {

struct CollectionVerdicts::Run {};

QString CollectionVerdicts::settled(const std::vector<int>&, bool unravels) {
    return unravels ? QStringLiteral("unknot") : QStringLiteral("undecided");
}

CollectionVerdicts::CollectionVerdicts(QObject* parent) : QObject(parent) {}
CollectionVerdicts::~CollectionVerdicts() = default;
void CollectionVerdicts::setHelper(const QString& path) { helper_ = path; }
void CollectionVerdicts::setEnabled(bool on) { enabled_ = on; }
bool CollectionVerdicts::running() const { return false; }
void CollectionVerdicts::cancel() {}

void CollectionVerdicts::ask(quint64 id, int hint, std::vector<int>) {
    emit verdictReady(id, hint, QStringLiteral("undecided"));
}

void CollectionVerdicts::feed() {}

}  // namespace cw
