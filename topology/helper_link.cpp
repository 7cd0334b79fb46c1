// The link to one verdict helper: starting it, the protocol, and the
// wall-clock limit against a hung helper.
#include "topology/helper_link.h"

#include <QFileInfo>
#include <QStringList>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

namespace cw::topology {

namespace {

constexpr const char* kBudgetFlag = "--budget-ms";
// An answer is one short line; anything longer is not a verdict.
constexpr qsizetype kMaxLine = 64 * 1024;

QByteArray requestLine(const std::vector<int>& terms) {
    std::string text;
    text.reserve(terms.size() * 5 + 1);
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i > 0) text += ' ';
        text += std::to_string(terms[i]);
    }
    text += '\n';
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

HelperLink::HelperLink(VerdictOptions options, Mode mode, QObject* parent)
    : QObject(parent), options_(std::move(options)), hangAfter_(0), mode_(mode) {
    if (options_.helper.empty()) options_.helper = defaultHelperPath();
    // The helper takes a positive budget only.
    options_.timeLimit = std::max(options_.timeLimit, std::chrono::milliseconds(1));
    hangAfter_ = hangLimit(options_);
    limitTimer_.setSingleShot(true);
    limitTimer_.setTimerType(Qt::PreciseTimer);
    connect(&limitTimer_, &QTimer::timeout, this, [this] { overdue(); });
}

HelperLink::~HelperLink() {
    ticket_ = 0;
    retireHelper();
    for (auto& p : retired_) {
        if (!p) continue;
        p->disconnect(this);
        p->kill();
        p->waitForFinished(2000);
        delete p.data();
    }
}

qint64 HelperLink::helperPid() const {
    return helper_ && helper_->state() != QProcess::NotRunning ? helper_->processId() : -1;
}

bool HelperLink::stopping() const {
    return std::any_of(retired_.begin(), retired_.end(),
                       [](const QPointer<QProcess>& p) { return p && p->state() != QProcess::NotRunning; });
}

bool HelperLink::startHelper() {
    const QString program = QString::fromStdString(options_.helper.string());
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        report(undecided("verdict helper not found: " + options_.helper.string()));
        return false;
    }
    helper_ = new QProcess(this);
    helper_->setProgram(program);
    helper_->setArguments({QString::fromLatin1(kBudgetFlag), QString::number(options_.timeLimit.count())});
    helper_->setStandardErrorFile(QProcess::nullDevice());
    // The helper dies with the thread that starts it, however this process
    // ends (even by SIGKILL); one whose parent is already gone ends at once.
    const pid_t parent = ::getpid();
    helper_->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
    });
    received_.clear();
    connect(helper_, &QProcess::readyReadStandardOutput, this, &HelperLink::readOutput);
    connect(helper_, &QProcess::finished, this, &HelperLink::helperFinished);
    connect(helper_, &QProcess::errorOccurred, this, &HelperLink::helperError);
    helper_->start(QIODevice::ReadWrite);
    return helper_ != nullptr;  // a failure to start has been reported
}

void HelperLink::send(std::uint64_t ticket, const std::vector<int>& terms) {
    reapRetired();
    drop();
    ticket_ = ticket;
    deadline_ = QDeadlineTimer(hangAfter_, Qt::PreciseTimer);
    if (mode_ == Mode::EventLoop) limitTimer_.start(hangAfter_);
    if (!helper_ && !startHelper()) return;
    helper_->write(requestLine(terms));
}

void HelperLink::drop() {
    if (ticket_ == 0) return;
    ticket_ = 0;
    limitTimer_.stop();
    // The helper works on the dropped request (or has just answered it, which
    // cannot be told apart): a fresh one is quicker than waiting.
    retireHelper();
    if (mode_ == Mode::Blocking) reapRetired();
}

bool HelperLink::waitForAnswer(QDeadlineTimer until) {
    bool answered = true;
    while (ticket_ != 0) {
        if (overdue()) break;
        if (!helper_) {  // not expected: a request in flight has its helper
            report(undecided("the verdict helper gave no answer"));
            break;
        }
        const QDeadlineTimer step = std::min(until, deadline_);
        if (step.hasExpired()) {
            answered = false;
            break;
        }
        // The handlers run inside these calls; they may retire the helper,
        // which is deleted only once the call has returned.
        QProcess* const p = helper_;
        const int ms = static_cast<int>(std::clamp<qint64>(step.remainingTime(), 0, 1 << 30));
        if (p->state() == QProcess::Starting) {
            p->waitForStarted(ms);
        } else if (!p->waitForReadyRead(ms)) {
            if (p == helper_ && p->state() == QProcess::NotRunning) helperFinished(p->exitCode(), p->exitStatus());
        }
        reapRetired();
    }
    reapRetired();
    return answered;
}

void HelperLink::closeHelper() {
    if (!helper_ || ticket_ != 0) return;
    QProcess* const p = helper_;
    p->disconnect(this);
    helper_ = nullptr;
    p->closeWriteChannel();
    if (!p->waitForFinished(1000)) {
        p->kill();
        p->waitForFinished(1000);
    }
    delete p;
}

bool HelperLink::overdue() {
    if (ticket_ == 0) return false;
    if (!deadline_.hasExpired()) {
        if (mode_ == Mode::EventLoop && !limitTimer_.isActive())
            limitTimer_.start(std::chrono::milliseconds(deadline_.remainingTime() + 1));
        return false;
    }
    retireHelper();
    report(undecided("gave up on the verdict helper after " + std::to_string(hangAfter_.count()) +
                     " ms without an answer (its time limit is " + std::to_string(options_.timeLimit.count()) +
                     " ms of CPU time)"));
    return true;
}

void HelperLink::report(Verdict verdict) {
    const std::uint64_t ticket = ticket_;
    ticket_ = 0;
    limitTimer_.stop();
    if (ticket != 0) emit answered(ticket, verdict);
}

void HelperLink::readOutput() {
    if (!helper_) return;
    received_ += helper_->readAllStandardOutput();
    while (true) {
        const qsizetype eol = received_.indexOf('\n');
        if (eol < 0) break;
        const QByteArray line = received_.left(eol);
        received_.remove(0, eol + 1);
        std::optional<Verdict> verdict;
        if (ticket_ != 0) verdict = fromLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        if (!verdict) {
            // An answer nobody asked for, or no verdict: this helper cannot
            // be trusted with the next request either.
            retireHelper();
            report(undecided("the verdict helper gave no answer (it wrote something that is not a verdict)"));
            return;
        }
        report(std::move(*verdict));
    }
    if (received_.size() > kMaxLine) {
        retireHelper();
        report(undecided("the verdict helper gave no answer (it wrote something that is not a verdict)"));
    }
}

void HelperLink::helperFinished(int exitCode, QProcess::ExitStatus status) {
    if (!helper_) return;
    readOutput();  // an answer written just before it left still counts
    if (!helper_) return;
    retireHelper();
    if (status == QProcess::CrashExit)
        report(undecided("the verdict helper was stopped by signal " + std::to_string(exitCode)));
    else
        report(undecided("the verdict helper gave no answer (exit status " + std::to_string(exitCode) + ")"));
}

void HelperLink::helperError(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || !helper_) return;
    const std::string why = helper_->errorString().toStdString();
    retireHelper();
    report(undecided("could not start the verdict helper: " + why));
}

void HelperLink::retireHelper() {
    if (!helper_) return;
    QProcess* const p = helper_;
    helper_ = nullptr;
    received_.clear();
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) p->kill();
    if (mode_ == Mode::EventLoop) {
        // Reaped in the background; deleted once it is gone.
        if (p->state() == QProcess::NotRunning) {
            p->deleteLater();
        } else {
            connect(p, &QProcess::finished, p, &QObject::deleteLater);
            retired_.emplace_back(p);
        }
    } else {
        retired_.emplace_back(p);
    }
}

void HelperLink::reapRetired() {
    if (mode_ == Mode::Blocking) {
        // Only called where no call into these processes is under way.
        for (auto& p : retired_) {
            if (!p) continue;
            if (p->state() != QProcess::NotRunning) p->waitForFinished(2000);
            delete p.data();
        }
        retired_.clear();
        return;
    }
    std::erase_if(retired_, [](const QPointer<QProcess>& p) { return p.isNull(); });
}

}  // namespace cw::topology
