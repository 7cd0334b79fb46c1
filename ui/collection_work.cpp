// The Collection window's background work: the analysis of the rows in
// batches on the thread pool, the verdicts from `cradlewise-cli analyse` run
// as a separate process, and the groups of equal codes built from them.
#include <QComboBox>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>

#include "ui/collection_model.h"
#include "ui/collection_window.h"
#include "ui/figure_record.h"

namespace cw {
namespace {

constexpr int kBatchRows = 250;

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
    a.remaining = QString::fromStdString(r.remaining);
    return a;
}

}  // namespace

// --- groups ----------------------------------------------------------------

void CollectionWindow::setGrouping(Grouping g) {
    grouping_ = g;
    if (groupBox_->currentIndex() != static_cast<int>(g)) groupBox_->setCurrentIndex(static_cast<int>(g));
    groups_->setVisible(g != Grouping::None);
    rebuildGroups();
}

void CollectionWindow::rebuildGroups() {
    groups_->clear();
    if (grouping_ == Grouping::None) return;
    std::map<QString, std::vector<int>> byCode;
    for (int r = 0; r < model_->rows(); ++r) {
        const auto& a = model_->row(r).analysis;
        if (!a || !a->accepted) continue;
        byCode[grouping_ == Grouping::Design ? a->design : a->shape].push_back(r);
    }
    std::vector<std::pair<QString, std::vector<int>>> sorted(byCode.begin(), byCode.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    int recurring = 0;
    for (const auto& [code, rows] : sorted) {
        auto* top = new QTreeWidgetItem(groups_, {code, QString::number(rows.size())});
        if (rows.size() > 1) ++recurring;
        for (int r : rows) {
            auto* child = new QTreeWidgetItem(top, {model_->name(r)});
            child->setData(0, Qt::UserRole, r);
        }
    }
    groups_->setHeaderLabels({grouping_ == Grouping::Design ? QStringLiteral("Design code") : QStringLiteral("Shape code"),
                              QStringLiteral("Figures")});
    Q_UNUSED(recurring);
}
// --- background work ---------------------------------------------------------

bool CollectionWindow::analysisRunning() const { return analysisQueued_ || pendingBatches_ > 0; }
bool CollectionWindow::verdictsRunning() const { return verdictProcess_ && verdictProcess_->state() != QProcess::NotRunning; }

void CollectionWindow::startAnalysis(const QList<int>& rows) {
    const quint64 generation = generation_;
    for (qsizetype begin = 0; begin < rows.size(); begin += kBatchRows) {
        const qsizetype end = std::min(rows.size(), begin + kBatchRows);
        // Each row goes with its id and place: rows may be edited, added or
        // deleted while the batch runs.
        std::vector<std::pair<quint64, int>> which;
        std::vector<std::string> inputs;
        for (qsizetype k = begin; k < end; ++k) {
            which.emplace_back(model_->row(rows[k]).id, rows[k]);
            inputs.push_back(model_->sequence(rows[k]).toStdString());
        }
        auto* watcher = new QFutureWatcher<std::vector<CollectionAnalysis>>(this);
        ++pendingBatches_;
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, which = std::move(which), generation] {
            watcher->deleteLater();
            if (generation != generation_) return;
            const std::vector<CollectionAnalysis> results = watcher->result();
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
    if (rows.isEmpty() && pendingBatches_ == 0) emit analysisFinished();
}

void CollectionWindow::startVerdicts() {
    if (verdictsRunning()) return;  // the rows left over are asked when it ends
    verdictRows_.clear();
    verdictNext_ = 0;
    verdictBuffer_.clear();
    QByteArray input;
    for (int r = 0; r < model_->rows(); ++r) {
        const auto& row = model_->row(r);
        if (!row.analysis || !row.analysis->accepted || !row.verdict.isEmpty()) continue;
        if (verdictProgram_.isEmpty()) {
            model_->setVerdict(r, QStringLiteral("(no verdict program)"));
            continue;
        }
        verdictRows_.emplace_back(row.id, r);
        input += row.analysis->remaining.toUtf8() + '\n';
    }
    if (verdictRows_.empty()) {
        emit verdictsFinished();
        return;
    }
    verdictGeneration_ = generation_;
    auto* process = new QProcess(this);
    verdictProcess_ = process;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == verdictProcess_) verdictOutput();
    });
    connect(process, &QProcess::finished, this, [this, process] {
        process->deleteLater();
        if (process == verdictProcess_) verdictDone();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && process == verdictProcess_) {
            process->deleteLater();
            verdictDone();
        }
    });
    process->start(verdictProgram_, {QStringLiteral("analyse"), QStringLiteral("-")});
    process->write(input);
    process->closeWriteChannel();
}

void CollectionWindow::verdictOutput() {
    verdictBuffer_ += verdictProcess_->readAllStandardOutput();
    int newline;
    while ((newline = verdictBuffer_.indexOf('\n')) >= 0) {
        const QByteArray line = verdictBuffer_.left(newline);
        verdictBuffer_.remove(0, newline + 1);
        if (verdictNext_ >= verdictRows_.size() || verdictGeneration_ != generation_) continue;
        const auto [id, hint] = verdictRows_[verdictNext_++];
        const int row = model_->find(id, hint);
        if (row < 0) continue;  // deleted, or given another sequence
        const QJsonObject rec = QJsonDocument::fromJson(line).object();
        QString verdict = rec.value(QStringLiteral("verdict")).toString();
        const QString knot = rec.value(QStringLiteral("knot")).toString();
        if (!knot.isEmpty()) verdict += QStringLiteral(" (%1)").arg(knot);
        model_->setVerdict(row, verdict.isEmpty() ? QStringLiteral("undecided") : verdict);
    }
}

void CollectionWindow::verdictDone() {
    const bool current = verdictGeneration_ == generation_;
    if (current) {
        // Rows the program did not answer (it failed) are left undecided.
        for (std::size_t k = verdictNext_; k < verdictRows_.size(); ++k)
            if (const int row = model_->find(verdictRows_[k].first, verdictRows_[k].second); row >= 0)
                model_->setVerdict(row, QStringLiteral("undecided"));
    }
    verdictRows_.clear();
    verdictProcess_ = nullptr;
    // Figures added while it ran, or a collection opened meanwhile.
    bool more = false;
    for (int r = 0; r < model_->rows() && !more; ++r) {
        const auto& row = model_->row(r);
        more = row.analysis && row.analysis->accepted && row.verdict.isEmpty();
    }
    if (more && !analysisRunning())
        startVerdicts();
    else if (!more)
        emit verdictsFinished();
}

}  // namespace cw
