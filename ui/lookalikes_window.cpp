/*
 * Finds and lists the look-alikes of a sequence with crossings marked unknown. start() cancels any
 * earlier run and queues decideAll on the one-thread pool_; decideAll checks the input, refuses a
 * drawing that is not a plane figure, then solves every weave in parallel on workers_, sending
 * LookalikeBatch results through a QPromise. On the UI thread, takeBatches adds their entries to
 * the tree, grouped by design code, and refreshes the labels; runFinished closes the run.
 * Thumbnails are drawn lazily, only for the rows in view, one background job at a time, each
 * finished job scheduling the next.
 */
#include "ui/lookalikes_window.h"

#include "core/design_code.h"
#include "drawing/drawing.h"
#include "topology/verdict_client.h"
#include "topology/weave_verdict.h"
#include "ui/figure_render.h"
#include "ui/pool_parallel_for.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>

namespace cw {

// Holds one run's cancel flag. decideAll gets an aliasing shared_ptr to the flag, so the Run stays
// alive as long as the task holds it, even after start() replaces run_.
struct LookalikesWindow::Run {
    std::atomic<bool> cancel{false};
};

namespace {

// Set only on child rows; group rows are told apart by having no parent.
constexpr int kTextRole = Qt::UserRole + 1;  // a look-alike's sequence text (children only)
// At most this many thumbnails per background job; the rest follow when the job finishes.
constexpr int kThumbnailsPerJob = 16;
constexpr double kThumbnailScale = 3.5;  // painted this much larger, then shrunk

// A fixed English locale groups digits with commas whatever the system locale: 1234567 becomes
// "1,234,567".
QString number(std::uint64_t n) { return QLocale(QLocale::English).toString(static_cast<qulonglong>(n)); }

// Reads integers separated by whitespace and stops at the first token that is not one, dropping
// the rest.
std::vector<int> parseTerms(const QString& text) {
    std::vector<int> terms;
    std::istringstream in(text.toStdString());
    for (int t; in >> t;) terms.push_back(t);
    return terms;
}

// When figureCodes gives nothing, design stays empty, so all such entries fall into one group in
// the tree.
LookalikeEntry entryFor(const LookalikeProblem& pr, std::uint64_t bits) {
    const std::vector<int> terms = pr.weaveTerms(bits);
    LookalikeEntry e;
    e.text = QString::fromStdString(lookalikeText(terms));
    if (const auto codes = figureCodes(terms)) e.design = QString::fromStdString(codes->design);
    return e;
}

// The whole run, beside the window: the input's checks, whether the drawing
// is a plane figure at all, then every weave, batches of results as they come.
void decideAll(QPromise<LookalikeBatch>& promise, std::shared_ptr<std::atomic<bool>> cancel, QString text,
               bool verdictOn, QString helper, QThreadPool* workers) {
    promise.start();
    auto prepared = prepareLookalikes(text.toStdString());
    // The input failed its checks: a single batch carrying the message, marked last, ends the run.
    if (auto* message = std::get_if<std::string>(&prepared)) {
        LookalikeBatch b;
        b.error = QString::fromStdString(*message);
        b.last = true;
        promise.addResult(std::move(b));
        return;
    }
    const LookalikeProblem& pr = std::get<LookalikeProblem>(prepared);
    // Every weave shares the drawing: one that has no plane figure is refused
    // at once, for all of them.
    {
        const drawing::Drawing d = drawing::layout(pr.terms());
        // Only kNotPlane refuses the whole run; any other layout failure lets the weaves be tried.
        if (!d.ok && d.error == drawing::kNotPlane) {
            LookalikeBatch b;
            b.error = QStringLiteral("Not a figure in the plane: %1").arg(QString::fromStdString(d.error));
            b.last = true;
            promise.addResult(std::move(b));
            return;
        }
    }

    // The raw cancel pointer stays valid because this task holds `cancel`, which shares ownership
    // of the Run.
    LookalikeOptions options;
    options.cancel = cancel.get();
    options.chunk = 512;
    options.parallelFor = poolParallelFor(workers);
    QString note;
    if (verdictOn) {
        topology::VerdictOptions vopt;
        // An empty helper path means the default helper.
        vopt.helper = helper.isEmpty() ? topology::defaultHelperPath() : std::filesystem::path(helper.toStdString());
        vopt.timeLimit = std::chrono::milliseconds(LookalikesWindow::kVerdictMilliseconds);
        std::error_code ec;
        // The helper is used only if it is a regular file. The error_code form keeps a failing
        // check from throwing; such a failure counts as not found.
        if (std::filesystem::is_regular_file(vopt.helper, ec)) {
            // One verdict helper per worker thread, and at least one.
            options.verdictWorkers = std::max(1, workers->maxThreadCount());
            options.verdictFactory = topology::helperPerWorker(vopt);
        } else {
            note = QStringLiteral("The verdict helper was not found: knots are not named, and what the moves and "
                                  "the determinant leave is undecided.");
        }
    }

    // Every look-alike already sent in a progress batch; the closing batch adds only the rest, so
    // no entry is sent twice.
    std::unordered_set<std::uint64_t> sent;
    // Captures by reference, which holds because solveLookalikes returns before these locals go
    // out of scope.
    options.progress = [&](const LookalikeSummary& sofar, const std::vector<std::uint64_t>& fresh) {
        LookalikeBatch b;
        b.summary = sofar;
        b.note = note;
        b.entries.reserve(fresh.size());
        for (std::uint64_t bits : fresh) {
            sent.insert(bits);
            b.entries.push_back(entryFor(pr, bits));
        }
        promise.addResult(std::move(b));
        // Cancelling the future from outside reaches the solver through the same shared flag as
        // the Cancel button.
        if (promise.isCanceled()) cancel->store(true);
    };
    const LookalikeResult result = solveLookalikes(pr, options);

    // The closing batch carries the final summary, the note and any look-alikes the progress calls
    // did not send.
    LookalikeBatch last;
    last.summary = result.summary;
    last.note = note;
    last.last = true;
    for (std::uint64_t bits : result.lookalikes)
        if (!sent.count(bits)) last.entries.push_back(entryFor(pr, bits));
    promise.addResult(std::move(last));
}

// Runs off the UI thread and returns each text with its image, in the order given.
std::vector<std::pair<QString, QImage>> drawThumbnails(const QStringList& texts, int size, qreal ratio) {
    std::vector<std::pair<QString, QImage>> out;
    for (const QString& text : texts) {
        const std::vector<int> terms = parseTerms(text);
        // Painted large and shrunk: the strands keep their proportions and the
        // crossing numbers, sized for a full picture, become small marks.
        const int big = static_cast<int>(size * ratio * kThumbnailScale);
        QImage image(QSize(big, big), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        const figure::Scene scene(drawing::layout(terms), terms);
        // A scene that cannot be painted leaves a plain white thumbnail.
        if (scene.paintable()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            scene.paint(painter, QRectF(0, 0, big, big));
        }
        // The image is size × ratio device pixels; setting the ratio makes it show at `size`
        // logical pixels on high-density screens.
        QImage small = image.scaled(QSize(size, size) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        small.setDevicePixelRatio(ratio);
        out.emplace_back(text, std::move(small));
    }
    return out;
}

}  // namespace

LookalikesWindow::LookalikesWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Look-alikes"));
    // pool_ runs one decideAll at a time, so a new run queues behind an old one that is still
    // ending. workers_ does the run's parallel weave work.
    pool_.setMaxThreadCount(1);
    workers_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));

    auto* layout = new QVBoxLayout(this);
    inputLabel_ = new QLabel(this);
    inputLabel_->setWordWrap(true);
    inputLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(inputLabel_);

    errorLabel_ = new QLabel(this);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: #c00000;"));
    errorLabel_->hide();
    layout->addWidget(errorLabel_);

    auto* progressRow = new QHBoxLayout;
    progressBar_ = new QProgressBar(this);
    // Progress is in thousandths; showSummary maps done/weaves onto 0..1000.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressLabel_ = new QLabel(this);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // Enabled only while a run is going, by setRunning.
    cancelButton_->setEnabled(false);
    progressRow->addWidget(progressBar_, 1);
    progressRow->addWidget(progressLabel_, 2);
    progressRow->addWidget(cancelButton_);
    layout->addLayout(progressRow);

    summaryLabel_ = new QLabel(this);
    summaryLabel_->setWordWrap(true);
    summaryLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summaryLabel_);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("lookalikesList"));
    tree_->setColumnCount(1);
    tree_->setHeaderLabels({QStringLiteral("Look-alikes by design code")});
    tree_->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    tree_->setUniformRowHeights(false);
    tree_->setTextElideMode(Qt::ElideRight);
    tree_->header()->setStretchLastSection(true);
    layout->addWidget(tree_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    useButton_ = new QPushButton(QStringLiteral("&Use sequence"), this);
    useButton_->setObjectName(QStringLiteral("useButton"));
    useButton_->setEnabled(false);
    useButton_->setToolTip(QStringLiteral("Put the chosen look-alike's sequence into Input"));
    bottom->addWidget(useButton_);
    layout->addLayout(bottom);

    connect(cancelButton_, &QPushButton::clicked, this, &LookalikesWindow::cancel);
    connect(useButton_, &QPushButton::clicked, this, &LookalikesWindow::chooseCurrent);
    // Activating a look-alike row hands its sequence on; group rows are ignored.
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
        if (item && item->parent()) emit useSequence(item->data(0, kTextRole).toString());
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { useButton_->setEnabled(current && current->parent()); });
    // Scrolling and expanding bring new rows into view, so both ask for thumbnails.
    connect(tree_->verticalScrollBar(), &QScrollBar::valueChanged, this, &LookalikesWindow::scheduleThumbnails);
    connect(tree_, &QTreeWidget::itemExpanded, this, &LookalikesWindow::scheduleThumbnails);
    connect(&watcher_, &QFutureWatcher<LookalikeBatch>::resultsReadyAt, this, &LookalikesWindow::takeBatches);
    connect(&watcher_, &QFutureWatcher<LookalikeBatch>::finished, this, &LookalikesWindow::runFinished);
    // Moves each drawn text from drawing_ to thumbnails_ and sets the row's icon if items_ still
    // has the row. Scheduling again then draws the next rows in view.
    connect(&thumbWatcher_, &QFutureWatcher<std::vector<std::pair<QString, QImage>>>::finished, this, [this] {
        const auto drawn = thumbWatcher_.result();
        for (const auto& [text, image] : drawn) {
            drawing_.remove(text);
            thumbnails_.insert(text, image);
            if (QTreeWidgetItem* item = items_.value(text)) item->setIcon(0, QIcon(QPixmap::fromImage(image)));
        }
        emit thumbnailsDrawn();
        scheduleThumbnails();
    });

    resize(640, 720);
    const QSettings settings(QStringLiteral("Cradlewise"), QStringLiteral("Cradlewise"));
    const QByteArray geometry = settings.value(QString::fromLatin1(kGeometryKey)).toByteArray();
    // A saved place, if any, overrides the default size.
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    progressLabel_->setText(QStringLiteral("No sequence given"));
}

// Cancels the run and disconnects both watchers so no slot reaches a window being destroyed. It
// then waits for every run, the thumbnail job and both pools before the members go.
LookalikesWindow::~LookalikesWindow() {
    if (isVisible()) rememberGeometry();
    if (run_) run_->cancel = true;
    watcher_.disconnect(this);
    thumbWatcher_.disconnect(this);
    // futures_ also holds earlier runs that had not finished when start() replaced them.
    for (auto& f : futures_) f.waitForFinished();
    thumbWatcher_.waitForFinished();
    pool_.waitForDone();
    workers_.waitForDone();
}

void LookalikesWindow::rememberGeometry() const {
    QSettings settings(QStringLiteral("Cradlewise"), QStringLiteral("Cradlewise"));
    settings.setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
}

void LookalikesWindow::hideEvent(QHideEvent* event) {
    // Only hides made by the program, such as closing, save the place; spontaneous ones that come
    // from the window system do not.
    if (!event->spontaneous()) rememberGeometry();
    QWidget::hideEvent(event);
}

void LookalikesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // drawVisibleThumbnails draws nothing while the window is hidden, so showing it asks again.
    scheduleThumbnails();
}

void LookalikesWindow::setVerdictHelper(const QString& path) { helper_ = path; }
void LookalikesWindow::setVerdictEnabled(bool on) { verdictOn_ = on; }

bool LookalikesWindow::running() const { return running_; }

void LookalikesWindow::start(const QString& sequenceWithMarks) {
    if (run_) run_->cancel = true;  // the old run ends on its own; its results are no longer wanted
    // Finished futures are dropped. Unfinished old runs stay, so the destructor can wait for them.
    futures_.erase(std::remove_if(futures_.begin(), futures_.end(), [](const QFuture<LookalikeBatch>& f) {
                       return f.isFinished();
                   }),
                   futures_.end());

    // simplified() trims the ends and collapses whitespace runs: "  1  -2\n3 " becomes "1 -2 3".
    input_ = sequenceWithMarks.simplified();
    error_.clear();
    note_.clear();
    summary_ = LookalikeSummary{};
    tree_->clear();
    groups_.clear();
    items_.clear();
    listed_ = 0;
    thumbnails_.clear();
    drawing_.clear();
    errorLabel_->hide();
    inputLabel_->setText(QStringLiteral("Sequence: %1").arg(input_.isEmpty() ? QStringLiteral("(none)") : input_));
    progressBar_->setValue(0);

    run_ = std::make_shared<Run>();
    // Aliasing constructor: the pointer aims at the flag but shares ownership of the whole Run, so
    // the flag lives as long as the task holds it.
    auto cancelFlag = std::shared_ptr<std::atomic<bool>>(run_, &run_->cancel);
    QFuture<LookalikeBatch> future = QtConcurrent::run(&pool_, decideAll, cancelFlag, input_, verdictOn_, helper_, &workers_);
    futures_.append(future);
    setRunning(true);
    progressLabel_->setText(QStringLiteral("Starting..."));
    summaryLabel_->clear();
    // Setting the future moves the watcher off the old run, whose later batches are no longer
    // delivered here.
    watcher_.setFuture(future);
}

void LookalikesWindow::cancel() {
    // Does nothing when no run is going.
    if (!running_ || !run_) return;
    run_->cancel = true;
    cancelButton_->setEnabled(false);
    progressLabel_->setText(QStringLiteral("Cancelling..."));
}

void LookalikesWindow::setRunning(bool on) {
    running_ = on;
    cancelButton_->setEnabled(on);
}

// An error batch shows its message and adds nothing. Any other batch replaces the summary and note
// wholesale, since each carries the totals so far.
void LookalikesWindow::takeBatches(int begin, int end) {
    for (int i = begin; i < end; ++i) {
        const LookalikeBatch b = watcher_.resultAt(i);
        if (!b.error.isEmpty()) {
            error_ = b.error;
            errorLabel_->setText(error_);
            errorLabel_->show();
            continue;
        }
        summary_ = b.summary;
        note_ = b.note;
        addEntries(b.entries);
    }
    showSummary();
    emit progressed();
}

// A text already listed is skipped. A group is made the first time its design code appears, and
// only the first twelve groups start expanded. Updates are off while adding, so the tree repaints
// once.
void LookalikesWindow::addEntries(const std::vector<LookalikeEntry>& entries) {
    if (entries.empty()) return;
    tree_->setUpdatesEnabled(false);
    for (const LookalikeEntry& e : entries) {
        if (items_.contains(e.text)) continue;
        QTreeWidgetItem*& group = groups_[e.design];
        if (!group) {
            group = new QTreeWidgetItem(tree_);
            group->setFlags(Qt::ItemIsEnabled);
            group->setToolTip(0, e.design);
            if (groups_.size() <= 12) group->setExpanded(true);
        }
        auto* item = new QTreeWidgetItem(group);
        item->setText(0, e.text);
        item->setToolTip(0, e.text);
        item->setData(0, kTextRole, e.text);
        items_.insert(e.text, item);
        // The label is rebuilt on every child, so it reads "1 look-alike · design …" for one
        // child, then "2 look-alikes · design …".
        group->setText(0, QStringLiteral("%1 look-alike%2 · design %3")
                              .arg(group->childCount())
                              .arg(group->childCount() == 1 ? QString() : QStringLiteral("s"))
                              .arg(e.design));
        ++listed_;
    }
    tree_->setUpdatesEnabled(true);
    scheduleThumbnails();
}

void LookalikesWindow::showSummary() {
    const LookalikeSummary& s = summary_;
    if (!error_.isEmpty()) {
        progressLabel_->setText(QStringLiteral("Refused"));
        summaryLabel_->clear();
        return;
    }
    // For example, 250 of 1000 weaves done gives 250; zero weaves gives 0 rather than dividing by
    // zero.
    progressBar_->setValue(s.weaves ? static_cast<int>(s.done * 1000 / s.weaves) : 0);
    summaryLabel_->setText(summaryText());
    progressLabel_->setText(progressText());
}

QString LookalikesWindow::errorText() const { return error_; }

// The cases are tried in this order: refused, cancelling, naming knots, counting, cancelled,
// nothing yet, all done.
QString LookalikesWindow::progressText() const {
    const LookalikeSummary& s = summary_;
    if (!error_.isEmpty()) return QStringLiteral("Refused");
    if (running_ && run_ && run_->cancel) return QStringLiteral("Cancelling...");
    // Every weave is decided, but a run still going is naming knots.
    if (running_ && s.done >= s.weaves && s.diagramsToName > 0)
        return QStringLiteral("Naming the knots: %1 of %2 diagrams")
            .arg(number(s.diagramsNamed), number(s.diagramsToName));
    if (running_) return QStringLiteral("%1 of %2 weaves decided").arg(number(s.done), number(s.weaves));
    if (s.cancelled) return QStringLiteral("Cancelled after %1 of %2 weaves").arg(number(s.done), number(s.weaves));
    if (s.weaves == 0) return QString();
    return QStringLiteral("All %1 weaves decided").arg(number(s.weaves));
}

QString LookalikesWindow::summaryText() const {
    const LookalikeSummary& s = summary_;
    if (!error_.isEmpty() || s.weaves == 0) return {};
    QStringList parts;
    parts << QStringLiteral("Unknown crossings: %1").arg(s.unknown)
          << QStringLiteral("Weaves: %1").arg(number(s.weaves))
          << QStringLiteral("Look-alikes (unknots): %1").arg(number(s.unknots));
    // While the run is going, only the knots the determinant has proven are known. Knot names,
    // their total and the undecided count appear once it ends.
    const bool tallied = !running_;
    if (tallied) {
        std::vector<std::string> names;
        for (const auto& [name, count] : s.knotted) names.push_back(name);
        // knotNameLess sets the order in which the knot names are listed.
        std::sort(names.begin(), names.end(), knotNameLess);
        QStringList knots;
        std::uint64_t all = 0;
        for (const auto& name : names) {
            knots << QStringLiteral("%1: %2").arg(QString::fromStdString(name), number(s.knotted.at(name)));
            all += s.knotted.at(name);
        }
        parts << QStringLiteral("Knots: %1%2").arg(number(all), knots.isEmpty() ? QString() : " (" + knots.join(", ") + ")")
              << QStringLiteral("Undecided: %1").arg(number(s.undecided));
    } else {
        parts << QStringLiteral("Knots proven so far: %1").arg(number(s.byDeterminant));
    }
    QString text = parts.join(QStringLiteral(" · "));
    if (!note_.isEmpty()) text += QStringLiteral("\n") + note_;
    return text;
}

// Runs when the future finishes, whether the run ended by itself, was refused or was cancelled.
void LookalikesWindow::runFinished() {
    setRunning(false);
    showSummary();
    scheduleThumbnails();
    emit finished();
}

// Lists the sequences in tree order: group by group, and children in the order they were added.
QStringList LookalikesWindow::listedSequences() const {
    QStringList out;
    for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = tree_->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c) out << group->child(c)->data(0, kTextRole).toString();
    }
    return out;
}

int LookalikesWindow::groupCount() const { return tree_->topLevelItemCount(); }

void LookalikesWindow::chooseCurrent() {
    const QTreeWidgetItem* item = tree_->currentItem();
    if (item && item->parent()) emit useSequence(item->data(0, kTextRole).toString());
}

// Many triggers in one event-loop pass, such as each scroll step and each batch, collapse into a
// single drawVisibleThumbnails call.
void LookalikesWindow::scheduleThumbnails() {
    if (thumbScheduled_) return;
    thumbScheduled_ = true;
    QTimer::singleShot(0, this, &LookalikesWindow::drawVisibleThumbnails);
}

// Draws the rows in view that have no drawing yet, a few at a time beside the
// window; the next few follow when these are done.
void LookalikesWindow::drawVisibleThumbnails() {
    // The flag is cleared first, so triggers from here on can schedule again.
    thumbScheduled_ = false;
    // Only one thumbnail job at a time; its finish schedules the next one.
    if (thumbWatcher_.isRunning() || !isVisible()) return;
    QStringList wanted;
    const int bottom = tree_->viewport()->height();
    // Starts at the row under the viewport's top-left corner and walks down in display order until
    // a row lies below the viewport or 16 are wanted. Group rows and rows already drawn or being
    // drawn are passed over.
    for (QTreeWidgetItem* item = tree_->itemAt(QPoint(1, 1)); item && wanted.size() < kThumbnailsPerJob;
         item = tree_->itemBelow(item)) {
        if (tree_->visualItemRect(item).top() > bottom) break;
        if (!item->parent()) continue;
        const QString text = item->data(0, kTextRole).toString();
        if (thumbnails_.contains(text) || drawing_.contains(text)) continue;
        wanted << text;
    }
    if (wanted.isEmpty()) return;
    // Marking them in drawing_ keeps later passes from asking for them again before this job ends.
    for (const QString& t : wanted) drawing_.insert(t);
    // Uses the global pool rather than pool_ or workers_, so thumbnails do not wait behind the
    // run.
    thumbWatcher_.setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), drawThumbnails, wanted, int(kThumbnailSize), devicePixelRatioF()));
}

}  // namespace cw
