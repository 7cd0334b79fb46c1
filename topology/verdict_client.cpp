// The three clients of the verdict helper, on one HelperLink each, and
// where the helper is found.
#include "topology/verdict_client.h"

#include <system_error>
#include <utility>

#include "core/beside_program.h"
#include "topology/helper_link.h"

namespace cw::topology {

namespace {

constexpr const char* kHelperName = "cradlewise-verdict";

}  // namespace

std::filesystem::path defaultHelperPath() {
    // Seen from the working directory when the program's own is not known.
    const std::optional<std::filesystem::path> self = runningProgramDir();
    std::error_code ec;
    const std::filesystem::path dir = self ? *self : std::filesystem::current_path(ec);
    return findExecutableFrom(dir, kHelperName, {"", "../libexec/cradlewise", "../topology"})
        .value_or(dir / kHelperName);
}

std::chrono::milliseconds hangLimit(std::chrono::milliseconds cpuLimit) { return kHangFactor * cpuLimit + kHangGrace; }

std::chrono::milliseconds hangLimit(const VerdictOptions& options) {
    return options.hangAfter > std::chrono::milliseconds::zero() ? options.hangAfter : hangLimit(options.timeLimit);
}

// VerdictService

VerdictService::VerdictService(Callback callback, VerdictOptions options, QObject* parent)
    : QObject(parent),
      callback_(std::move(callback)),
      link_(new HelperLink(std::move(options), HelperLink::Mode::EventLoop, this)) {
    qRegisterMetaType<cw::topology::Verdict>();
    // Queued, so that a verdict known at once (no helper) still comes after
    // request() has returned its ticket.
    connect(link_, &HelperLink::answered, this, &VerdictService::deliver, Qt::QueuedConnection);
}

VerdictService::~VerdictService() {
    wanted_ = 0;
    delete link_;  // kills the helper and waits for it
    link_ = nullptr;
}

std::uint64_t VerdictService::request(std::vector<int> terms) {
    const std::uint64_t ticket = ++latest_;
    wanted_ = ticket;
    link_->send(ticket, terms);
    return ticket;
}

void VerdictService::cancel() {
    wanted_ = 0;
    link_->drop();
}

bool VerdictService::busy() const { return wanted_ != 0 || link_->stopping(); }

qint64 VerdictService::helperPid() const { return link_->helperPid(); }

void VerdictService::deliver(quint64 ticket, const cw::topology::Verdict& verdict) {
    if (ticket == 0 || ticket != wanted_) return;  // superseded or cancelled
    wanted_ = 0;
    emit verdictReady(ticket, verdict);
    if (callback_) callback_(ticket, verdict);
}

// VerdictSession

VerdictSession::VerdictSession(VerdictOptions options)
    : link_(std::make_unique<HelperLink>(std::move(options), HelperLink::Mode::Blocking)) {
    QObject::connect(link_.get(), &HelperLink::answered, link_.get(),
                     [this](quint64, const Verdict& v) { answer_ = v; });
}

VerdictSession::~VerdictSession() { link_->closeHelper(); }

Verdict VerdictSession::decide(const std::vector<int>& terms) {
    answer_.reset();
    link_->send(1, terms);
    while (!answer_ && link_->inFlight() != 0) link_->waitForAnswer(QDeadlineTimer(QDeadlineTimer::Forever));
    if (answer_) return *answer_;
    return undecided("the verdict helper gave no answer");
}

qint64 VerdictSession::helperPid() const { return link_->helperPid(); }

// VerdictProcess

VerdictProcess::VerdictProcess(const std::vector<int>& terms, const VerdictOptions& options)
    : link_(std::make_unique<HelperLink>(options, HelperLink::Mode::Blocking)) {
    QObject::connect(link_.get(), &HelperLink::answered, link_.get(), [this](quint64, const Verdict& v) {
        if (!result_) result_ = v;
    });
    link_->send(1, terms);
    settle();
}

VerdictProcess::~VerdictProcess() = default;  // the link kills a running helper

void VerdictProcess::settle() {
    // A one-shot helper is sent away as soon as it has answered.
    if (result_) link_->closeHelper();
}

std::optional<Verdict> VerdictProcess::waitFor(std::chrono::milliseconds timeout) {
    if (!result_) {
        link_->waitForAnswer(QDeadlineTimer(timeout, Qt::PreciseTimer));
        settle();
    }
    return result_;
}

std::optional<Verdict> VerdictProcess::poll() { return waitFor(std::chrono::milliseconds(0)); }

Verdict VerdictProcess::wait() {
    while (true)
        if (auto v = waitFor(kDefaultTimeLimit)) return *v;
}

void VerdictProcess::cancel() {
    if (result_) return;
    link_->drop();
    link_->waitForAnswer(QDeadlineTimer(0));  // reaps the killed helper
    result_ = undecided("cancelled");
}

qint64 VerdictProcess::pid() const { return link_->helperPid(); }

}  // namespace cw::topology
