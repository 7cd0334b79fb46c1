// The Collection window's background work: the analysis of the rows in
// batches on the thread pool, then the verdicts (those known without the
// helper settled on the thread pool, the others from the verdict helper),
// and the groups of equal codes built from them.
#include <QComboBox>
#include <QFutureWatcher>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>

#include "ui/collection_model.h"
#include "ui/collection_verdicts.h"
#include "ui/collection_window.h"
#include "ui/figure_record.h"

namespace cw {
namespace {

// Rows per background task: 600 rows, for example, become three batches of 250, 250 and 100, each
// with its own thread-pool task and watcher.
constexpr int kBatchRows = 250;

// Runs on the thread pool and copies the figure record into the window's form. A figure that Check
// Input refuses keeps only accepted and the check's message; its other fields stay at their
// defaults.
CollectionAnalysis analyseRow(const std::string& sequence) {
    const FigureRecord r = analyseFigure(sequence);
    CollectionAnalysis a;
    a.accepted = r.accepted;
    a.check = QString::fromStdString(r.check);
    if (!r.accepted) return a;
    a.crossings = r.crossings;
    a.unravels = r.unravels;
    a.design = QString::fromStdString(r.design);
    a.shape = QString::fromStdString(r.shape);
    a.terms = r.terms;
    a.remainingTerms = r.remainingTerms;
    return a;
}

}  // namespace

// --- groups ----------------------------------------------------------------

void CollectionWindow::setGrouping(Grouping g) {
    grouping_ = g;
    // The box is set only when it shows another grouping.
    if (groupBox_->currentIndex() != static_cast<int>(g)) groupBox_->setCurrentIndex(static_cast<int>(g));
    groups_->setVisible(g != Grouping::None);
    rebuildGroups();
}

void CollectionWindow::rebuildGroups() {
    groups_->clear();
    if (grouping_ == Grouping::None) return;
    // Only analysed, accepted rows are grouped, keyed by design or shape code. The map orders the
    // codes, and the stable sort by count (largest first) keeps that order among equal counts:
    // A(1), B(3), C(3) come out as B, C, A.
    std::map<QString, std::vector<int>> byCode;
    for (int r = 0; r < model_->rows(); ++r) {
        const auto& a = model_->row(r).analysis;
        if (!a || !a->accepted) continue;
        byCode[grouping_ == Grouping::Design ? a->design : a->shape].push_back(r);
    }
    std::vector<std::pair<QString, std::vector<int>>> sorted(byCode.begin(), byCode.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    for (const auto& [code, rows] : sorted) {
        auto* top = new QTreeWidgetItem(groups_, {code, QString::number(rows.size())});
        for (int r : rows) {
            auto* child = new QTreeWidgetItem(top, {model_->name(r)});
            // Each child keeps its source row, not a proxy row.
            child->setData(0, Qt::UserRole, r);
        }
    }
    groups_->setHeaderLabels({grouping_ == Grouping::Design ? QStringLiteral("Design code") : QStringLiteral("Shape code"),
                              QStringLiteral("Figures")});
}
// --- background work ---------------------------------------------------------

bool CollectionWindow::analysisRunning() const { return analysisQueued_ || pendingBatches_ > 0; }
// True while the settling task runs or the helper still has answers to give.
bool CollectionWindow::verdictsRunning() const { return settling_ || verdicts_->running(); }

void CollectionWindow::stopVerdicts() {
    if (settling_) {
        // Disconnecting first stops the settling task's finished handler from running, so its
        // results are dropped.
        settling_->disconnect(this);
        settling_->deleteLater();
        settling_ = nullptr;
    }
    verdicts_->cancel();
}

void CollectionWindow::setVerdictHelper(const QString& path) { verdicts_->setHelper(path); }
void CollectionWindow::setVerdictEnabled(bool on) { verdicts_->setEnabled(on); }

void CollectionWindow::startAnalysis(const QList<int>& rows) {
    // Captured so that batches started before an Open or New are ignored when they finish.
    const quint64 generation = generation_;
    for (qsizetype begin = 0; begin < rows.size(); begin += kBatchRows) {
        const qsizetype end = std::min(rows.size(), begin + kBatchRows);
        // Each row goes with its id and place: rows may be edited, added or
        // deleted while the batch runs.
        std::vector<std::pair<quint64, int>> which;
        std::vector<std::string> inputs;
        for (qsizetype k = begin; k < end; ++k) {
            which.emplace_back(model_->row(rows[k]).id, rows[k]);
            // The sequences are copied as std::string, so the task never reads the model from the
            // worker thread.
            inputs.push_back(model_->sequence(rows[k]).toStdString());
        }
        auto* watcher = new QFutureWatcher<std::vector<CollectionAnalysis>>(this);
        // Counted before the task starts. The batch that brings the count back to zero rebuilds
        // the groups, emits analysisFinished and starts the verdicts.
        ++pendingBatches_;
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, which = std::move(which), generation] {
            watcher->deleteLater();
            if (generation != generation_) return;
            const std::vector<CollectionAnalysis> results = watcher->result();
            // first starts past the last row and last at -1, so the range covers only the rows
            // still found. When none is found, first stays above last.
            int first = model_->rows(), last = -1;
            for (std::size_t k = 0; k < results.size(); ++k) {
                const int row = model_->find(which[k].first, which[k].second);
                if (row < 0) continue;  // deleted, or given another sequence
                model_->setAnalysis(row, results[k]);
                first = std::min(first, row);
                last = std::max(last, row);
            }
            model_->analysisChanged(first, last);
            if (--pendingBatches_ == 0) {
                rebuildGroups();
                emit analysisFinished();
                startVerdicts();
            }
        });
        watcher->setFuture(QtConcurrent::run([inputs = std::move(inputs)] {
            std::vector<CollectionAnalysis> out;
            out.reserve(inputs.size());
            for (const std::string& s : inputs) out.push_back(analyseRow(s));
            return out;
        }));
    }
    // With no rows and no batch under way, no batch would emit analysisFinished, so it is emitted
    // here; no verdicts are started in that case.
    if (rows.isEmpty() && pendingBatches_ == 0) emit analysisFinished();
}

void CollectionWindow::startVerdicts() {
    if (verdictsRunning()) return;  // the rows left over are asked when those are in
    // First, on the thread pool, what is known without the helper (no plane
    // figure, or unravelled by the moves); then the helper for the rest.
    std::vector<std::pair<quint64, int>> which;
    // Each accepted row still without a verdict contributes its terms and its unravels flag for
    // the settling task.
    std::vector<std::pair<std::vector<int>, bool>> figures;
    for (int r = 0; r < model_->rows(); ++r) {
        const auto& row = model_->row(r);
        if (!row.analysis || !row.analysis->accepted || !row.verdict.isEmpty()) continue;
        which.emplace_back(row.id, r);
        figures.emplace_back(row.analysis->terms, row.analysis->unravels);
    }
    if (which.empty()) {
        emit verdictsFinished();
        return;
    }
    auto* watcher = new QFutureWatcher<std::vector<QString>>(this);
    // Set before the task starts so that verdictsRunning is true, and a second startVerdicts
    // returns early.
    settling_ = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, which = std::move(which)] {
        watcher->deleteLater();
        settling_ = nullptr;
        const std::vector<QString> settled = watcher->result();
        for (std::size_t k = 0; k < settled.size(); ++k) {
            // The row may have been deleted or given another sequence meanwhile.
            const int row = model_->find(which[k].first, which[k].second);
            if (row < 0 || !model_->row(row).analysis) continue;
            // A non-empty settled verdict is stored at once. An empty one means only the helper
            // can decide, and the helper is asked with the row's id and the terms that remain
            // after the moves.
            if (!settled[k].isEmpty())
                model_->setVerdict(row, settled[k]);
            else
                verdicts_->ask(which[k].first, row, model_->row(row).analysis->remainingTerms);  // may answer at once
        }
        // When no helper answer is outstanding (all were settled, or the helper answered at once),
        // verdictDone runs here.
        if (!verdicts_->running()) verdictDone();
    });
    watcher->setFuture(QtConcurrent::run([figures = std::move(figures)] {
        std::vector<QString> out;
        out.reserve(figures.size());
        for (const auto& [terms, unravels] : figures) out.push_back(CollectionVerdicts::settled(terms, unravels));
        return out;
    }));
}

bool CollectionWindow::verdictsWanted() const {
    for (int r = 0; r < model_->rows(); ++r) {
        const auto& row = model_->row(r);
        // The same test startVerdicts uses to pick its rows.
        if (row.analysis && row.analysis->accepted && row.verdict.isEmpty()) return true;
    }
    return false;
}

void CollectionWindow::verdictDone() {
    // Figures added while the helpers worked, or given another sequence.
    const bool more = verdictsWanted();
    // While analysis still runs, nothing is started or emitted here: its last batch calls
    // startVerdicts.
    if (more && !analysisRunning())
        startVerdicts();
    else if (!more)
        emit verdictsFinished();
}

}  // namespace cw
