// The Collection window's verdicts through the verdict helper; see
// collection_verdicts.h.
#include "ui/collection_verdicts.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "topology/figure_verdict.h"
#include "topology/verdict_client.h"

namespace cw {
namespace {

const QString kNoProgram = QStringLiteral("(no verdict program)");

// Joins the verdict word with the knot's name in parentheses: a verdict "knotted" with knot "3_1"
// gives "knotted (3_1)", and an empty knot leaves the word alone.
QString textOf(const topology::FigureVerdict& v) {
    QString text = QString::fromStdString(v.verdict);
    if (!v.knot.empty()) text += QStringLiteral(" (%1)").arg(QString::fromStdString(v.knot));
    return text;
}

}  // namespace

// The figures still to ask, and the helpers at work: each helper, through its
// service, decides one figure at a time.
struct CollectionVerdicts::Run {
    // One figure asked: `id` and `hint` are handed back unchanged in verdictReady, and only
    // `terms` goes to the helper.
    struct Job {
        quint64 id = 0;
        int hint = -1;
        std::vector<int> terms;
    };
    // `busy` is true from the request until the service's callback, and `job` keeps the figure in
    // flight so that the callback knows which row it answers.
    struct Worker {
        topology::VerdictService* service = nullptr;  // a child of the CollectionVerdicts
        bool busy = false;
        Job job;
    };
    topology::VerdictOptions options;
    std::deque<Job> queue;
    std::vector<std::unique_ptr<Worker>> workers;
    // The cap on helpers started side by side, set when a run begins.
    std::size_t maxWorkers = 1;

    // Ends every helper: at once, or (from a service's own callback) from
    // the event loop.
    void end(bool now) {
        for (const auto& w : workers) {
            w->service->cancel();
            if (now)
                delete w->service;
            else
                w->service->deleteLater();
        }
        workers.clear();
        queue.clear();
    }
};

// An empty string tells the caller that the helper must decide the figure, because
// settledBeforeDeciding gave no verdict.
QString CollectionVerdicts::settled(const std::vector<int>& terms, bool unravels) {
    const auto v = topology::settledBeforeDeciding(terms, unravels);
    return v ? textOf(*v) : QString();
}

CollectionVerdicts::CollectionVerdicts(QObject* parent) : QObject(parent) {}

CollectionVerdicts::~CollectionVerdicts() {
    // The services are deleted at once here, because no later turn of the event loop will reach
    // this object.
    if (run_) run_->end(true);
}

void CollectionVerdicts::setHelper(const QString& path) { helper_ = path; }

void CollectionVerdicts::setEnabled(bool on) { enabled_ = on; }

bool CollectionVerdicts::running() const { return run_ != nullptr; }

void CollectionVerdicts::cancel() {
    if (!run_) return;
    // Deletion is deferred because cancel() may come from a verdictReady slot inside a service's
    // callback; that callback then finds run_ null and stops.
    run_->end(false);
    run_.reset();
}

void CollectionVerdicts::ask(quint64 id, int hint, std::vector<int> remainingTerms) {
    if (!run_) {
        topology::VerdictOptions options;
        // The helper and `enabled_` are read only when a run begins, so setHelper and setEnabled
        // apply from the next run on.
        options.helper = helper_.isEmpty() ? topology::defaultHelperPath() : std::filesystem::path(helper_.toStdString());
        const QFileInfo program(QString::fromStdString(options.helper.string()));
        // No Run is made here, so running() stays false and finished is never emitted for answers
        // given this way.
        if (!enabled_ || !program.isFile() || !program.isExecutable()) {
            emit verdictReady(id, hint, kNoProgram);
            return;
        }
        run_ = std::make_unique<Run>();
        run_->options = std::move(options);
        // Clamped to at least one helper, in case the thread count is reported as zero or less.
        run_->maxWorkers = static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()));
    }
    run_->queue.push_back({id, hint, std::move(remainingTerms)});
    feed();
}

// Hands the front of the queue to the first idle worker, or starts a new one while fewer than
// maxWorkers exist. It returns when the queue is empty or every helper is busy. With maxWorkers 4
// and 6 figures asked, 4 helpers start and 2 figures wait for the callbacks.
void CollectionVerdicts::feed() {
    Run& run = *run_;
    while (!run.queue.empty()) {
        auto idle = std::find_if(run.workers.begin(), run.workers.end(), [](const auto& w) { return !w->busy; });
        Run::Worker* worker = idle != run.workers.end() ? idle->get() : nullptr;
        if (!worker) {
            if (run.workers.size() >= run.maxWorkers) return;
            run.workers.push_back(std::make_unique<Run::Worker>());
            worker = run.workers.back().get();
            // Called from the event loop, never after the service is gone.
            worker->service = new topology::VerdictService(
                [this, worker](std::uint64_t, const topology::Verdict& verdict) {
                    worker->busy = false;
                    // Everything needed from the worker is taken before the emit: a slot that
                    // calls cancel() destroys this Worker, and after the emit only run_ is looked
                    // at.
                    const Run::Job job = std::move(worker->job);
                    emit verdictReady(job.id, job.hint, textOf(topology::figureVerdict(verdict)));
                    if (!run_) return;  // cancelled meanwhile
                    // The freed helper takes the next queued figure first, so the idle test below
                    // sees the true state.
                    feed();
                    const bool idle = std::none_of(run_->workers.begin(), run_->workers.end(),
                                                   [](const auto& w) { return w->busy; });
                    // finished comes only when no helper is busy and nothing is queued.
                    if (!idle || !run_->queue.empty()) return;
                    // The last verdict: no helper is kept waiting.
                    run_->end(false);
                    run_.reset();
                    emit finished();
                },
                run.options, this);
        }
        // The job stays with the worker until its callback moves it out.
        worker->job = std::move(run.queue.front());
        run.queue.pop_front();
        worker->busy = true;
        worker->service->request(worker->job.terms);
    }
}

}  // namespace cw
