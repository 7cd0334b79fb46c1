// The connection to one verdict helper at a time (cradlewise-verdict), shared
// by every client class in verdict_client.h.
//
// The helper reads one sequence a line on its standard input and answers
// each with one verdict line (verdict.h, toLine) on its standard output. A
// link starts it when the first request is sent and keeps it for the next
// ones. It kills it, and starts a fresh one for the next request, when it
// hangs (no answer within the wall-clock limit), dies, exits, answers
// something that is not a verdict, or when a request is dropped (superseded
// or cancelled) while the helper still works on it.
//
// The helper keeps its time limit itself, in CPU time, and answers when it
// is spent. The link only guards against a helper that hangs, with a
// wall-clock limit far above that (hangLimit, verdict_client.h), so that a
// helper slowed down by a loaded machine is not killed for being slow. That
// limit is enforced here and nowhere else: overdue() decides, the link's
// timer calls it when the link runs in an event loop, and waitForAnswer()
// calls it when a thread waits without one.
//
// A link belongs to the thread that created it; all its functions are called
// from there. Two modes:
//  - event-driven (Mode::EventLoop): send() returns at once; the answer
//    arrives as the signal answered() from that thread's event loop; a
//    killed helper is reaped in the background.
//  - blocking (Mode::Blocking): for a thread without an event loop (a worker
//    thread of a search); waitForAnswer() processes the helper's output until
//    the answer is there; a killed helper is reaped at once.
#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdint>
#include <vector>

#include "topology/verdict.h"
#include "topology/verdict_client.h"

namespace cw::topology {

class HelperLink : public QObject {
    Q_OBJECT
public:
    enum class Mode { EventLoop, Blocking };

    HelperLink(VerdictOptions options, Mode mode, QObject* parent = nullptr);
    ~HelperLink() override;  // kills its helpers and waits for them

    // Sends `terms` as request `ticket` (nonzero). A request still in flight
    // is dropped first (see drop()). When no helper runs one is started; when
    // that fails, answered() reports an Undecided verdict saying why, at once
    // or (a program that cannot be run) once the start has been tried.
    void send(std::uint64_t ticket, const std::vector<int>& terms);
    // Forgets the request in flight, if any: the helper working on it is
    // killed, and nothing is reported for it. A helper that is idle stays.
    void drop();
    // Blocking mode: handles the helper's output until the request in flight
    // has been answered (then true) or `until` has passed (false). Never
    // waits past the wall-clock limit of the request.
    bool waitForAnswer(QDeadlineTimer until);
    // Ends the idle helper by closing its input, as at the end of a session
    // (killing it if it does not leave within a second).
    void closeHelper();

    // The ticket in flight, 0 for none.
    std::uint64_t inFlight() const { return ticket_; }
    // The process id of the current helper, -1 when none runs.
    qint64 helperPid() const;
    // Whether a killed helper has not been reaped yet.
    bool stopping() const;

signals:
    // The verdict on request `ticket`: the helper's answer, or an Undecided
    // verdict saying why there is none (time limit, helper died, ...).
    void answered(quint64 ticket, cw::topology::Verdict verdict);

private:
    bool startHelper();
    void readOutput();
    void helperFinished(int exitCode, QProcess::ExitStatus status);
    void helperError(QProcess::ProcessError error);
    // Decides whether the request in flight has overrun its wall-clock
    // limit, and if so kills the helper and reports it. Returns whether it
    // did.
    bool overdue();
    // Reports `verdict` for the request in flight, which then ends.
    void report(Verdict verdict);
    // Kills the current helper (if any) and lets it go.
    void retireHelper();
    void reapRetired();

    VerdictOptions options_;
    std::chrono::milliseconds hangAfter_;  // hangLimit(options_)
    Mode mode_;
    QProcess* helper_ = nullptr;
    QByteArray received_;
    std::uint64_t ticket_ = 0;
    QDeadlineTimer deadline_;   // of the request in flight
    QTimer limitTimer_;         // wakes overdue() in the event-driven mode
    std::vector<QPointer<QProcess>> retired_;
};

}  // namespace cw::topology
